/*
 * Turns activation text into rows of three floats, one line at a time, and narrows such rows to
 * the pair of columns the decoder takes. The first character that is not blank decides whether a
 * line is data or is skipped, and the first malformed data line ends the reading.
 */
#include "engine/beats/ActivationText.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace {

bool StartsWithNumber(const std::string& line, size_t at) {
  const char c = line[at];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

}  // namespace

bool ReadActivationText(const std::string& text, std::vector<std::array<float, 3>>* rows, std::string* error) {
  // Rows read before a bad line stay in `rows` when the result is false, so a caller has to go by
  // the return value.
  rows->clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t at = line.find_first_not_of(" \t\r");
    if (at == std::string::npos || !StartsWithNumber(line, at)) continue;
    std::istringstream fields(line);
    double label = 0.0;
    std::array<double, 3> values{};
    std::string rest;
    // Reading into `rest` succeeds only if a fifth field exists, so "0.01 0.9 0.05 0.05 x" is
    // rejected as well as a line with too few numbers.
    if (!(fields >> label >> values[0] >> values[1] >> values[2]) || (fields >> rest)) {
      *error = "line " + std::to_string(number) + ": expected a frame and three activations";
      return false;
    }
    std::array<float, 3> row{};
    for (int k = 0; k < 3; ++k) {
      // Tested as doubles, because narrowing first could round a value just above 1, such as
      // 1.00000001, down to 1 and let it pass.
      if (!std::isfinite(values[k]) || values[k] < 0.0 || values[k] > 1.0) {
        *error = "line " + std::to_string(number) + ": activations lie between 0 and 1";
        return false;
      }
      row[k] = static_cast<float>(values[k]);
    }
    rows->push_back(row);
  }
  if (rows->empty()) {
    *error = "no activation rows";
    return false;
  }
  return true;
}

std::vector<ActivationRow> DecoderRows(const std::vector<std::array<float, 3>>& rows) {
  std::vector<ActivationRow> decoder_rows;
  decoder_rows.reserve(rows.size());
  for (const auto& row : rows) decoder_rows.push_back({row[1], row[2]});
  return decoder_rows;
}
