#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A near miss shows the answer's own pattern moved by part of its period: only the alignment at
// the hole's border gives it away. It is either a patch of the answer's pattern, neither another
// variant nor turned nor scaled, from another place of a pattern without a gradient (in a gradient
// another place is another step of it), or a variant that changes nothing but the phase. Blind
// readers could tell one only by measuring line positions: no texture item has one.
TEST(ItemBank, NoTextureItemHasANearMissPatch) {
    QFile file(QStringLiteral(HOKC_RES_DIR "/items.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object()[u"items"].toArray();
    ASSERT_EQ(items.size(), 60);
    const QStringList gradients = {QStringLiteral("vspacing"), QStringLiteral("hthick"),
                                   QStringLiteral("dotsize"), QStringLiteral("twograd")};
    for (int task = 1; task <= 12; ++task) {
        SCOPED_TRACE(task);
        const QJsonObject item = items[task - 1].toObject();
        ASSERT_EQ(item[u"series"].toString(), QStringLiteral("texture"));
        const QJsonArray cells = item[u"cells"].toArray();
        const QJsonArray options = item[u"options"].toArray();
        const bool gradient = gradients.contains(item[u"layout"].toString());
        const int answer = item[u"answer"].toInt();
        int near = 0;
        for (int i = 1; i <= options.size(); ++i) {
            const QJsonObject o = options[i - 1].toObject();
            const int var = o[u"var"].toInt();
            const bool plain = var == 0 && o[u"tf"].toInt() == 0 && o[u"sc"].toInt(100) == 100;
            const QJsonObject variant = var > 0 ? cells[var].toObject() : QJsonObject();
            const bool phaseVariant = variant.size() == 1 && variant.contains(u"phase");
            if (i != answer && ((plain && !gradient) || (phaseVariant && o[u"tf"].toInt() == 0)))
                ++near;
        }
        EXPECT_EQ(near, 0);
    }
}

#ifdef HOKC_ITEMGEN
QString RunItemgen(const QStringList& args, int* exitCode,
                   const QString& program = QStringLiteral(HOKC_ITEMGEN)) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // However long a busy machine takes: ctest's own timeout is the limit.
    p.waitForFinished(-1);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// What the validator says about one task: its lines up to the next task's.
QString About(const QString& out, int task) {
    const QString head = QStringLiteral("task %1 ").arg(task, 2, 10, QLatin1Char('0'));
    const qsizetype from = out.indexOf(head);
    const qsizetype to = out.indexOf(QStringLiteral("\ntask "), from + 1);
    return from < 0 ? QString() : out.mid(from, to < 0 ? -1 : to - from);
}

QStringList FilesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

TEST(ItemBank, CommittedBankPassesEveryGate) {
    int code = 0;
    const QString out =
        RunItemgen({QStringLiteral("validate"), QStringLiteral(HOKC_RES_DIR)}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("60 of 60 items pass"))) << out.toStdString();
}

// The first edition's descriptions (data/first-edition/items.json, without its pictures) show
// what its first readers found hard for the wrong reasons; each must now stop at a gate.
TEST(ItemBank, TheFirstEditionsReportedProblemsNowFailTheirGates) {
    int code = 0;
    const QString out =
        RunItemgen({QStringLiteral("validate"), QStringLiteral(HOKC_FIRST_EDITION_DIR)}, &code);
    EXPECT_EQ(code, 1);
    auto about = [&](int task) { return About(out, task); };
    const struct {
        int task;
        const char* problem;
    } cases[] = {
        {1, "beside the hole's outline"},                       // a stripe along the outline
        {3, "beside the hole's outline"},                       //
        {4, "in phase only"},                                   // 4-6 px phase shifts
        {5, "in phase only"},                                   //
        {6, "shifted by only 14% of the period"},               //
        {8, "another place of the gradient only"},              // 1-2 px steps of thickness
        {9, "differs from the answer on only 0.0%"},            // 1-2 px steps of dot size
        {12, "shifted by only 22% of the period"},              //
        {41, "a hatched object only"},                          // hatch on small shapes
        {43, "a hatched object only"},                          //
        {47, "the progression of pos over the cols does not"},  // a reading-order wrap
        {53, "fill varies over the cells without a rule"},      // noise in fills
        {57, "size varies over the cells without a rule"},      // noise in sizes
        {58, "size varies over the cells without a rule"},      //
        {59, "fill varies over the cells without a rule"},      //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_TRUE(about(c.task).contains(QLatin1String(c.problem)))
            << about(c.task).toStdString();
    }
    EXPECT_TRUE(out.contains(QStringLiteral("0 of 60 items pass"))) << out.toStdString();
}

// The second edition's descriptions (data/second-edition/items.json): what its blind readers
// could settle only by measuring pixels, or could not read at the window's size. (Its 2 px
// outlines and 3 px clearances were the renderer's, which now draws every description with 3 px
// strokes and 4 px of white.)
TEST(ItemBank, TheSecondEditionsReportedProblemsNowFailTheirGates) {
    int code = 0;
    const QString out =
        RunItemgen({QStringLiteral("validate"), QStringLiteral(HOKC_SECOND_EDITION_DIR)}, &code);
    EXPECT_EQ(code, 1);
    const struct {
        int task;
        const char* problem;
    } cases[] = {
        {10, "from the answer in phase only"},       // half a period out, 9 px
        {12, "from the answer in phase only"},       //
        {29, "by size alone, and no rule governs"},  // crosses of 19 against 15 px
        {41, "by size alone, and no rule governs"},  // squares of 16 against 13 px
        {37, "dots only"},                           // 8 px dots in outlines
        {46, "dots on a lattice of only"},           // 15 px apart
        {53, "the dot lattice moves by"},            // lower in the pentagon
        {55, "dots on a lattice of only"},           //
        {42, "a line figure only"},                  // 38 px across in outlines
        {43, "a line figure only"},                  //
        {45, "a line figure only"},                  //
        {51, "a line figure only"},                  //
        {56, "a line figure only"},                  //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_TRUE(About(out, c.task).contains(QLatin1String(c.problem)))
            << About(out, c.task).toStdString();
    }
}

// The third edition's draft (data/third-edition-draft/items.json), which its first blind round
// did not pass: what its readers could not read at the window's size, settled only by measuring,
// or took for the answer, sure, and the shaded analogy that lost its grey levels.
TEST(ItemBank, TheThirdEditionDraftsReportedProblemsNowFailTheirGates) {
    int code = 0;
    const QString out = RunItemgen(
        {QStringLiteral("validate"), QStringLiteral(HOKC_THIRD_EDITION_DRAFT_DIR)}, &code);
    EXPECT_EQ(code, 1);
    const struct {
        int task;
        const char* problem;
    } cases[] = {
        {5, "the lattice mirrored"},                 // which diagonal is denser
        {6, "runs onto 2 corners of the hole"},      // a line on the cut corner
        {10, "two slants of hatching only 18 px"},   // the slant unreadable
        {11, "moves the mirror axis only"},          // where the chevron's point sits
        {13, "a line figure of 6 lines"},            // a vertical through a crossing, missed
        {15, "a larger size class drawn 48 px"},     // a small circle as large as the square
        {24, "a shaded picture of only 3 colours"},  // white and a single grey
        {26, "at a size none of the cells shows"},   // one size step beyond the grid
        {27, "at a size none of the cells shows"},   //
        {28, "at a size none of the cells shows"},   //
        {45, "4 lines cross at a figure's centre"},  // cells too busy to list their lines
        {55, "a line figure of 6 lines"},            //
        {58, "3 lines cross at a figure's centre"},  //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_TRUE(About(out, c.task).contains(QLatin1String(c.problem)))
            << About(out, c.task).toStdString();
    }
}

// The bank its second blind round read (data/third-edition-round-2/items.json): what its readers
// had to zoom to choose, and the analogies they solved at a glance, now fail gates.
TEST(ItemBank, TheThirdEditionSecondRoundsReportedProblemsNowFailTheirGates) {
    int code = 0;
    const QString out = RunItemgen(
        {QStringLiteral("validate"), QStringLiteral(HOKC_THIRD_EDITION_ROUND_2_DIR)}, &code);
    EXPECT_EQ(code, 1);
    const char* const oneChange = "no two changes at once along the row";
    const struct {
        int task;
        const char* problem;
    } cases[] = {
        {9, "a slanted boundary of horizontal against vertical stripes"},  // nested corners
        {9, "only turns the boundary"},                   // options differ in corner direction
        {12, "the hole's top or bottom edge cuts dots"},  // the clue in half-dots
        {13, oneChange},                                  // one change each way, seen at a glance
        {16, oneChange},                                  //
        {24, oneChange},                                  // the fill change not among options
        {48, "an AND of crossed line figures"},           // which lines two figures share
        {55, "an AND of crossed line figures"},           //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_TRUE(About(out, c.task).contains(QLatin1String(c.problem)))
            << About(out, c.task).toStdString();
    }
    // Figure addition is one change by nature; the textures of lines are not dots.
    for (const int task : {21, 23, 1, 7}) {
        SCOPED_TRACE(task);
        EXPECT_FALSE(About(out, task).contains(QLatin1String(oneChange)));
        EXPECT_FALSE(About(out, task).contains(QLatin1String("cuts dots")));
    }
}

// The bank its third blind round read (data/third-edition-round-3/items.json): the distinctions
// its readers could settle only by measuring or guessed between now fail gates.
TEST(ItemBank, TheThirdEditionThirdRoundsReportedProblemsNowFailTheirGates) {
    int code = 0;
    const QString out = RunItemgen(
        {QStringLiteral("validate"), QStringLiteral(HOKC_THIRD_EDITION_ROUND_3_DIR)}, &code);
    EXPECT_EQ(code, 1);
    const char* const amount = "differs from the answer by an amount of only";
    const char* const smallFill = "fills told apart on parts only 15 px";
    const char* const crossing = "crossing strokes: 2 lines cross";
    const struct {
        int task;
        const char* problem;
    } cases[] = {
        {10, amount},  // which rows of a gradient of row spacing
        {12, amount},  // spacing 25-29 against 35-38 px
        {36, "option 7 differs from the answer by size alone, 74 px against 58"},
        {42, smallFill},  // grey against outline on 10-15 px crosses
        {46, smallFill},  //
        {47, smallFill},  //
        {54, crossing},   // a diagonal pair read as a Z, a line read into a cell
        {59, crossing},   //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_TRUE(About(out, c.task).contains(QLatin1String(c.problem)))
            << About(out, c.task).toStdString();
    }
    // Patches of another kind (stripes turned, a boundary's halves swapped) are no amounts, and
    // fills on large objects stay.
    for (const int task : {1, 6, 9, 41, 43}) {
        SCOPED_TRACE(task);
        EXPECT_FALSE(About(out, task).contains(QLatin1String(amount)));
        EXPECT_FALSE(About(out, task).contains(QLatin1String("fills told apart")));
    }
}

// The bank its fourth blind round read (data/third-edition-round-4/items.json): a wrong patch of
// the answer's own pattern, changed only in line weight, spacing, scale or place, was told apart
// by measuring; every texture item had one.
TEST(ItemBank, TheThirdEditionFourthRoundsSameKindPatchesNowFailTheirGate) {
    int code = 0;
    const QString out = RunItemgen(
        {QStringLiteral("validate"), QStringLiteral(HOKC_THIRD_EDITION_ROUND_4_DIR)}, &code);
    EXPECT_EQ(code, 1);
    const char* const sameKind = "is the answer's own pattern, not turned, mirrored or of another";
    // 3 and 7: line weight; 5: a coarser copy of the hatch; 8, 12: spacing and rows of a
    // gradient; 10: a coarser boundary within a pixel of the answer.
    for (const int task : {3, 5, 7, 8, 10, 12}) {
        SCOPED_TRACE(task);
        EXPECT_TRUE(About(out, task).contains(QLatin1String(sameKind)))
            << About(out, task).toStdString();
    }
}

TEST(ItemBank, TheThirdEditionSixthRoundsEqualCountTotalsNowFailTheirGate) {
    int code = 0;
    const QString out = RunItemgen(
        {QStringLiteral("validate"), QStringLiteral(HOKC_THIRD_EDITION_ROUND_6_DIR)}, &code);
    EXPECT_EQ(code, 1);
    // 55: both complete columns hold 12 (2+4+6, 4+2+6), so 7 for the last by the totals against
    // the sum's 5, which a reader chose; 48: both hold 6, a difference down the columns.
    EXPECT_TRUE(About(out, 55).contains(QLatin1String("both complete columns hold 12")))
        << About(out, 55).toStdString();
    EXPECT_TRUE(About(out, 48).contains(QLatin1String("both complete columns hold 6")))
        << About(out, 48).toStdString();
    EXPECT_FALSE(About(out, 47).contains(QLatin1String("count totals")));
}

// The bank its eighth blind round read (data/third-edition-round-8/items.json): in 58 a cell's
// left side and middle upright were read as a figure's two sides, and a diagonal meeting the
// bottom side as one bent stroke. Its descriptions now draw the diagonals short of the sides.
TEST(ItemBank, TheThirdEditionEighthRoundsLoneMiddleLinesNowFailTheirGate) {
    int code = 0;
    const QString out = RunItemgen(
        {QStringLiteral("validate"), QStringLiteral(HOKC_THIRD_EDITION_ROUND_8_DIR)}, &code);
    EXPECT_EQ(code, 1);
    const char* const middle = "a middle line beside one parallel line only";
    // 51 and 58: the left side and the middle upright; 59: the top and the middle bar.
    for (const int task : {51, 58, 59}) {
        SCOPED_TRACE(task);
        EXPECT_TRUE(About(out, task).contains(QLatin1String(middle)))
            << About(out, task).toStdString();
    }
    // Three lines one beside the other (17's top, middle and bottom bars) are told apart.
    EXPECT_FALSE(About(out, 17).contains(QLatin1String(middle)));
    for (const int task : {17, 18, 20, 21, 49, 51, 52, 56, 58, 59}) {
        SCOPED_TRACE(task);
        EXPECT_FALSE(About(out, task).contains(QLatin1String("a diagonal only")))
            << About(out, task).toStdString();
    }
}

TEST(ItemBank, RegeneratingReproducesTheCommittedFilesByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int code = 0;
    const QString out = RunItemgen({QStringLiteral("generate"), dir.path()}, &code,
                                   QStringLiteral(HOKC_ITEMGEN_GENERATE));
    ASSERT_EQ(code, 0) << out.toStdString();
    const QStringList made = FilesUnder(dir.path());
    EXPECT_EQ(made, FilesUnder(QStringLiteral(HOKC_RES_DIR)));
    for (const QString& name : made) {
        SCOPED_TRACE(name.toStdString());
        QFile a(dir.filePath(name));
        QFile b(QStringLiteral(HOKC_RES_DIR "/") + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll());
    }
}
#else
TEST(ItemBank, NeedsTheGenerator) {
    GTEST_SKIP() << "built without tools/itemgen";
}
#endif

}  // namespace
