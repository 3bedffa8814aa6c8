// The starting solution from the data: on a table of samples every suggestion
// passes the Estimate command's checks, and an estimate from it succeeds for
// every model choice on the examples and on samples drawn from each model.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "analysis/Quantile.h"
#include "analysis/StartValues.h"
#include "command/FitSample.h"
#include "text/NumberText.h"

namespace ostrevy {
namespace {

extended Read(const std::string& text) {
  bool ok = false;
  const extended value = ParseReal(text, ok);
  EXPECT_TRUE(ok) << text;
  return value;
}

// The Estimate command's three checks, as it makes them, on the texts.
void ExpectPassesChecks(const std::vector<extended>& sorted, const DataStart& start) {
  const extended a = Read(start.Text.A), m = Read(start.Text.M), b = Read(start.Text.B);
  EXPECT_EQ(a, start.A);
  EXPECT_EQ(m, start.M);
  EXPECT_EQ(b, start.B);
  EXPECT_LT(a, sorted.front());
  EXPECT_GT(b, sorted.back());
  EXPECT_GE(m, a);
  EXPECT_LE(m, b);
  EXPECT_EQ(start.Text.N, "2");
  FitWorkspace workspace;
  LoadSample(workspace.Store, sorted);
  const FitOutcome outcome = FitSample(ModelChoice::FixedTriangular, start.Text, workspace);
  for (const auto& message : outcome.Messages) {
    EXPECT_EQ(message.find("Parameter"), std::string::npos) << message;
  }
}

struct Case {
  const char* name;
  std::vector<extended> sorted;
  const char* a;  // the expected texts where the rule's rounding is worth pinning
  const char* b;
};

TEST(StartValuesTest, EverySuggestionPassesTheChecks) {
  std::vector<extended> big;
  for (int i = 0; i < 10000; ++i) big.push_back(20 + 40 * static_cast<extended>(i) / 9999);
  const std::vector<Case> cases = {
      {"data in [20, 60]", {20, 25, 31, 33, 40, 47, 60}, "4", "76"},
      {"one value", {5}, "4.5", "5.5"},
      {"one value at zero", {0}, "-1", "1"},
      {"equal values", {-3, -3, -3}, "-3.3", "-2.7"},
      {"two values", {1, 2}, "0.0", "3.0"},
      {"negative", {-0.52, -0.5, -0.31, -0.1}, "-0.74", "0.12"},
      {"inside (0, 1)", {0.05, 0.2, 0.5, 0.97, 0.99}, "-0.38", "1.42"},
      {"large, narrow", {1e15L + 1, 1e15L + 2, 1e15L + 4}, nullptr, nullptr},
      {"beyond the decimals of extended", {1e25L, 1e25L + 1e7L}, nullptr, nullptr},
      {"tiny", {1e-30L, 2e-30L, 5e-30L}, nullptr, nullptr},
      {"huge", {-1e40L, 1e40L}, nullptr, nullptr},
      {"10000 evenly spaced", big, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = StartFromData(c.sorted);
    ASSERT_TRUE(start.has_value());
    if (c.a) {
      EXPECT_EQ(start->Text.A, c.a);
    }
    if (c.b) {
      EXPECT_EQ(start->Text.B, c.b);
    }
    ExpectPassesChecks(c.sorted, *start);
  }
  EXPECT_FALSE(StartFromData(std::vector<extended>{}).has_value());
  // Bounds that would leave the range of extended: no suggestion.
  const extended top = std::numeric_limits<extended>::max();
  EXPECT_FALSE(StartFromData(std::vector<extended>{-top, top}).has_value());
}

TEST(StartValuesTest, HalfSampleModeFindsTheDensestPart) {
  EXPECT_EQ(HalfSampleMode(std::vector<extended>{7}), 7);
  EXPECT_EQ(HalfSampleMode(std::vector<extended>{1, 3}), 2);
  EXPECT_EQ(HalfSampleMode(std::vector<extended>{1, 2, 10}), 1.5L);
  EXPECT_EQ(HalfSampleMode(std::vector<extended>{0, 5, 5.1L, 5.2L, 5.25L, 9, 20, 40}), 5.225L);
}

// Every model choice from the data's start on a sample on the data's scale.
// With `gtspMayFault` the fixed-bounds GTSP search may end in its own
// arithmetic fault (it does so on such samples from the model's true bounds
// too), but its start is never refused.
void ExpectEveryChoiceFits(const std::vector<extended>& sorted, bool gtspMayFault = false) {
  const auto start = StartFromData(sorted);
  ASSERT_TRUE(start.has_value());
  for (const ModelChoice choice : kAllModelChoices) {
    SCOPED_TRACE(ModelChoiceTitle(choice));
    FitWorkspace workspace;
    LoadSample(workspace.Store, sorted);
    const FitOutcome outcome = FitSample(choice, start->Text, workspace);
    if (gtspMayFault && choice == ModelChoice::FixedGTSP) {
      EXPECT_NE(outcome.Status, FitStatus::Refused) << outcome.Message();
    } else {
      EXPECT_EQ(outcome.Status, FitStatus::Done) << outcome.Message();
    }
  }
}

TEST(StartValuesTest, EstimatesFromItSucceedOnTheExamples) {
  for (const char* name : {"task-durations.txt", "skewed-left.txt", "skewed-right.txt", "symmetric.txt"}) {
    SCOPED_TRACE(name);
    SampleStore store;
    store.ReadOrderedDataFile(std::string(OSTREVY_EXAMPLES_DIR) + "/" + name);
    ExpectEveryChoiceFits(std::vector<extended>(store.X.begin() + 1, store.X.begin() + 1 + store.DataCount));
  }
}

TEST(StartValuesTest, EstimatesFromItSucceedOnSamplesOfEachModel) {
  const FittedDistribution models[] = {
      {FitModel::Triangular, 20, 28, 60, 2, 2, 1},
      {FitModel::TSP, -5, -4.5L, 1, 4, 4, 1},
      {FitModel::TSP, 1000, 1900, 2000, 0.8L, 0.8L, 1},
      {FitModel::GTSP, 0.2L, 0.5L, 0.7L, 3, 1.5L, 0.6L},
      {FitModel::UTSP, 100, 130, 200, 2.5L, 2.5L, 0.3L},
  };
  std::mt19937_64 rng(23);
  for (const auto& model : models) {
    for (const std::int32_t size : {40, 500}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(model.Model)) + " s=" + std::to_string(size));
      ExpectEveryChoiceFits(DrawSortedSample(model, size, rng), true);
    }
  }
}

TEST(StartValuesTest, CompareTakesTheDataStartOnlyWhenTheTypedBoundsDoNotEnclose) {
  const std::vector<extended> sample = {20, 30, 60};
  const FitStart typed{"0", "0.5", "1", "2"};
  const CompareStart chosen = ChooseCompareStart(typed, sample);
  EXPECT_TRUE(chosen.FromData);
  EXPECT_EQ(DescribeStart(chosen.Start), "a = -4, m = 25.0, b = 90, n = 2");
  const FitStart enclosing{"19", "30", "61", "3"};
  EXPECT_FALSE(ChooseCompareStart(enclosing, sample).FromData);
  EXPECT_EQ(ChooseCompareStart(enclosing, sample).Start.B, "61");
  // A bound on the sample's end does not enclose it; a text that is not a
  // number neither.
  EXPECT_TRUE(ChooseCompareStart(FitStart{"20", "30", "61", "2"}, sample).FromData);
  EXPECT_TRUE(ChooseCompareStart(FitStart{"x", "30", "61", "2"}, sample).FromData);
}

}  // namespace
}  // namespace ostrevy
