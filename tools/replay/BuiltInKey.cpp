/*
 * Hands back the key from Content::LoadAnswerKey and copies its error text into `error` only when
 * no key is produced.
 */
#include "BuiltInKey.h"

#include "content/Content.h"

namespace hokc {

std::optional<AnswerKey> BuiltInKey(std::string& error) {
    const Content::KeyResult result = Content::LoadAnswerKey();
    if (!result.Key)
        error = result.Error.toStdString();
    return result.Key;
}

}  // namespace hokc
