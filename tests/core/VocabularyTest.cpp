// The front ends' shared words: every model choice is named and parsed back
// the same way, and the parse says why a pair of names is refused.

#include <gtest/gtest.h>

#include <string>

#include "command/Vocabulary.h"

namespace ostrevy {
namespace {

TEST(Vocabulary, EveryChoiceParsesBackFromItsNames) {
  for (const ModelChoice choice : kAllModelChoices) {
    const std::string family = FitModelName(ModelFamily(choice));
    const ParsedChoice parsed = ModelChoiceFromNames(family, SupportName(choice));
    ASSERT_TRUE(parsed.Choice) << ModelChoiceName(choice);
    EXPECT_EQ(*parsed.Choice, choice);
    // The table name: the family, with "-bounds" where the bounds are estimated.
    EXPECT_EQ(ModelChoiceName(choice), BoundsEstimated(choice) ? family + "-bounds" : family);
  }
}

TEST(Vocabulary, RefusedNamesSayWhy) {
  const struct {
    const char* model;
    const char* support;
    ChoiceNameError error;
  } cases[] = {
      {"tsp", "estimated", ChoiceNameError::UnknownSupport},
      {"tsp", "", ChoiceNameError::UnknownSupport},
      {"beta", "fixed", ChoiceNameError::UnknownModel},
      {"TSP", "fixed", ChoiceNameError::UnknownModel},
      {"tsp-bounds", "fixed", ChoiceNameError::UnknownModel},
      {"gtsp", "estimate", ChoiceNameError::NotWithEstimatedBounds},
      {"utsp", "estimate", ChoiceNameError::NotWithEstimatedBounds},
      {"beta", "estimate", ChoiceNameError::NotWithEstimatedBounds},
  };
  for (const auto& c : cases) {
    const ParsedChoice parsed = ModelChoiceFromNames(c.model, c.support);
    EXPECT_FALSE(parsed.Choice) << c.model << " " << c.support;
    EXPECT_EQ(parsed.Error, c.error) << c.model << " " << c.support;
  }
}

TEST(Vocabulary, StatusAndColumnNames) {
  EXPECT_STREQ(FitStatusName(FitStatus::Done), "ok");
  EXPECT_STREQ(FitStatusName(FitStatus::Refused), "refused");
  EXPECT_STREQ(FitStatusName(FitStatus::Fault), "fault");
  const char* columns[kResultFieldCount] = {"a", "m", "b", "n1", "n3", "alpha", "loglik", "likelihood"};
  for (int i = 0; i < kResultFieldCount; ++i) EXPECT_STREQ(ResultColumnName(i), columns[i]);
}

}  // namespace
}  // namespace ostrevy
