/*
 * Maps a major version to a fixed label by indexing one of two tables, whose first entries stand
 * for versions 6 and 13; a new version needs an entry in both and a higher upper bound.
 */
#include "edition_labels.h"

namespace stav {

namespace {

const char* const kLabels[] = {
    "6th Edition",  "7th Edition",  "8th Edition",  "9th Edition",  "10th Edition",
    "11th Edition", "12th Edition", "13th Edition", "14th Edition", "15th Edition",
    "16th Edition", "17th Edition", "18th Edition", "19th Edition"};

const char* const kEducationLabels[] = {
    "13th Edition Education", "14th Edition Education", "15th Edition Education",
    "16th Edition Education", "17th Edition Education", "18th Edition Education",
    "19th Edition Education"};

}  // namespace

const char* EditionLabel(int major, bool school) {
  if (major < 6 || major > 19) return nullptr;
  if (school && major >= 13) return kEducationLabels[major - 13];
  return kLabels[major - 6];
}

}  // namespace stav
