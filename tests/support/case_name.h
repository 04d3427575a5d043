// case_name.h - readable names for the cases of parameterised tests
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace trevanik::testing {

// "3_MOV_A_R0": the case's index, which keeps the names unique, and the
// start of its text with letters and digits kept and every other run of
// characters one '_'.
inline std::string CaseName(std::size_t index, std::string_view text) {
  constexpr std::size_t kMostTextChars = 40;
  std::string name = std::to_string(index) + '_';
  for (const char c : text) {
    if (name.size() >= kMostTextChars) break;
    const bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (kept) {
      name += c;
    } else if (name.back() != '_') {
      name += '_';
    }
  }
  while (name.back() == '_') name.pop_back();
  return name;
}

inline std::string_view CaseText(const char* text) { return text == nullptr ? "" : text; }
inline std::string_view CaseText(const std::string& text) { return text; }
inline std::string_view CaseText(const std::vector<const char*>& texts) {
  return texts.empty() ? "" : CaseText(texts.front());
}

// The name generator for cases that hold their text in `Field`:
// INSTANTIATE_TEST_SUITE_P(Operands, Classify, ValuesIn(kCases), NameBy<&ClassifyCase::line>{}).
template <auto Field>
struct NameBy {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.index, CaseText(info.param.*Field));
  }
};

// The name generator for cases that are texts themselves.
struct NameByText {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.index, CaseText(info.param));
  }
};

// The name generator for cases that are signal numbers: "SIGTERM"; 0, no
// signal, is "NoSignal".
struct NameBySignal {
  std::string operator()(const ::testing::TestParamInfo<int>& info) const {
    const char* abbreviation = info.param == 0 ? nullptr : sigabbrev_np(info.param);
    return abbreviation == nullptr ? "NoSignal" : std::string("SIG") + abbreviation;
  }
};

}  // namespace trevanik::testing
