# An independent link of one edition's raw scores to an earlier one's, for the raven-stats tests.
# Usage: Rscript stats_link_check.R REGISTER LATER_KEY EARLIER_KEY LATER EARLIER
# Each code's first complete examination of each edition; linear equating by mean and SD over the
# codes examined with both. Prints: n, slope, intercept, r; the linked score of raw scores 0..60;
# their standard errors by the normal-theory delta method; the same by a bootstrap of the persons.
args <- commandArgs(trailingOnly = TRUE)
d <- read.table(args[1], sep = ";", header = TRUE, quote = "\"", dec = ",",
                fileEncoding = "UTF-8-BOM", stringsAsFactors = FALSE, comment.char = "",
                colClasses = c(code = "character", edition = "character"))
d <- d[d$status != "recovered", ]
firstScores <- function(edition, keyFile) {
    key <- scan(keyFile, quiet = TRUE)
    e <- d[d$edition == edition, ]
    e <- e[order(e$start), ]
    e <- e[!duplicated(e$code), ]
    answers <- as.matrix(e[, paste0("answer_", 1:60)])
    setNames(rowSums(sweep(answers, 2, key, "==")), e$code)
}
later <- firstScores(args[4], args[2])
earlier <- firstScores(args[5], args[3])
codes <- intersect(names(later), names(earlier))
y <- later[codes]
x <- earlier[codes]
n <- length(codes)
slope <- sd(x) / sd(y)
intercept <- mean(x) - slope * mean(y)
r <- cor(x, y)
scores <- 0:60
z <- (scores - mean(y)) / sd(y)
se <- sqrt(sd(x)^2 * (1 - r) * (2 + (1 + r) * z^2) / n)
set.seed(20261216)
boot <- replicate(4000, {
    i <- sample.int(n, n, replace = TRUE)
    mean(x[i]) + sd(x[i]) / sd(y[i]) * (scores - mean(y[i]))
})
cat(format(c(n, slope, intercept, r), digits = 15), "\n")
cat(format(slope * scores + intercept, digits = 15), "\n")
cat(format(se, digits = 15), "\n")
cat(format(apply(boot, 1, sd), digits = 15), "\n")
