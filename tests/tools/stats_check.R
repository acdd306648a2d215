# Independent figures of a results register from R's psych and eRm, for the raven-stats tests.
# Usage: Rscript stats_check.R REGISTER KEY_FILE
# Prints three lines: KR-20 (alpha of the 0/1 matrix), alpha if item deleted for items 1..60,
# Rasch item difficulties (conditional maximum likelihood) centred on 0.
suppressPackageStartupMessages({
    library(psych)
    library(eRm)
})
args <- commandArgs(trailingOnly = TRUE)
d <- read.table(args[1], sep = ";", header = TRUE, quote = "\"", dec = ",",
                fileEncoding = "UTF-8-BOM", stringsAsFactors = FALSE, comment.char = "")
key <- scan(args[2], quiet = TRUE)
answers <- as.matrix(d[, paste0("answer_", 1:60)])
x <- 1 * sweep(answers, 2, key, "==")
a <- psych::alpha(x, check.keys = FALSE, warnings = FALSE)
difficulty <- -coef(RM(x))
cat(format(a$total$raw_alpha, digits = 15), "\n")
cat(format(a$alpha.drop$raw_alpha, digits = 15), "\n")
cat(format(difficulty - mean(difficulty), digits = 15), "\n")
