#include "analysis/Notices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "text/NumberText.h"

namespace ostrevy {
namespace {

const std::vector<extended> kEight = {0.1, 0.25, 0.3, 0.4, 0.45, 0.6, 0.75, 0.8};

struct Analysed {
  FitOutcome search;
  FitNotices notices;
};

Analysed Analyse(ModelChoice choice, const std::vector<extended>& values, FitStart start = {}) {
  FitWorkspace ws;
  LoadSample(ws.Store, values);
  Analysed out;
  out.search = FitSample(choice, start, ws);
  out.notices = AnalyseFit(choice, start, out.search, ws);
  return out;
}

std::vector<std::string> Kinds(const FitNotices& notices) {
  std::vector<std::string> kinds;
  for (const Notice& n : notices.Notices) kinds.emplace_back(NoticeKindName(n.Kind));
  return kinds;
}

// The wording's order: a degenerate estimate is said first and the fit
// offered is the best regular fit, never "a better fit" (here its
// log-likelihood is below the estimate's); a regular estimate beaten by
// another fit gets "A better fit exists" first.
TEST(NoticesTest, DegenerateEstimateIsSaidFirstAndItsFitIsTheBestRegularOne) {
  struct Case {
    const char* name;
    ModelChoice choice;
    std::vector<std::string> kinds;
    FitCondition condition;
    bool regular;
    const char* first;
  };
  const Case cases[] = {
      {"TSP, n < 1", ModelChoice::BoundsTSP, {"n_below_one", "regular_fit"}, FitCondition::Degenerate, true,
       "The estimate has n = 0.2896"},
      {"triangular", ModelChoice::BoundsTriangular, {"better_fit"}, FitCondition::Regular, false,
       "A better fit exists: log-likelihood 1.74"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Analysed run = Analyse(c.choice, kEight);
    ASSERT_EQ(run.search.Status, FitStatus::Done);
    EXPECT_EQ(Kinds(run.notices), c.kinds);
    EXPECT_EQ(run.notices.Condition, c.condition);
    ASSERT_TRUE(run.notices.Best);
    EXPECT_EQ(run.notices.Best->Regular, c.regular);
    const auto lines = run.notices.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(c.first, 0), 0u) << lines[0];
    if (c.regular) {
      for (const std::string& line : lines) EXPECT_EQ(line.find("better fit"), std::string::npos) << line;
    }
    // The fit offered is stated with its own log-likelihood, fields as the window writes them.
    const OfferedFit& best = *run.notices.Best;
    EXPECT_EQ(best.Choice, c.choice);
    EXPECT_EQ(best.Texts[kFieldLogLik], FormatFixed(best.LogLik, 10, 8));
    EXPECT_EQ(best.Texts[kFieldAlpha], "");
    EXPECT_TRUE(best.Values[kFieldA]);
  }
  const Analysed tsp = Analyse(ModelChoice::BoundsTSP, kEight);
  EXPECT_LT(tsp.notices.Best->LogLik, tsp.search.Results.LogLik);  // lower, yet the one to use
  EXPECT_GE(tsp.notices.Best->Fit.N1, 1);
  EXPECT_NE(tsp.notices.Lines()[1].find("The best regular fit (n >= 1, finite bounds): log-likelihood "
                                        "2.85"),
            std::string::npos)
      << tsp.notices.Lines()[1];
  EXPECT_EQ(std::string(FitConditionName(tsp.notices.Condition)), "degenerate");
}

// A likelihood without a finite maximum names its limit and that limit's
// log-likelihood first, then the regular fit nearest to it.
TEST(NoticesTest, NoFiniteMaximumNamesTheLimitFirst) {
  const std::vector<extended> values =
      test::DrawSorted(100, 1, [](double p) { return p < 0.5 ? std::log(2 * p) : -std::log(2 * (1 - p)); });
  FitStart start;
  start.A = "-100";
  start.B = "100";
  start.M = "0";
  const Analysed run = Analyse(ModelChoice::BoundsTSP, values, start);
  ASSERT_EQ(run.search.Status, FitStatus::Done);
  EXPECT_EQ(run.notices.Condition, FitCondition::NoMaximum);
  ASSERT_GE(run.notices.Notices.size(), 2u);
  EXPECT_EQ(run.notices.Notices[0].Kind, NoticeKind::NoFiniteMaximum);
  EXPECT_NE(run.notices.Notices[0].Text.find("with log-likelihood -176.01"), std::string::npos);
  EXPECT_EQ(run.notices.Notices[1].Kind, NoticeKind::RegularFit);
  ASSERT_TRUE(run.notices.Best);
  EXPECT_TRUE(run.notices.Best->Regular);
}

// Fixed bounds of a regular triangular fit and a refused input: nothing to say.
TEST(NoticesTest, NothingOfferedWhereNothingIsToSay) {
  const Analysed fixed = Analyse(ModelChoice::FixedTriangular, kEight);
  ASSERT_EQ(fixed.search.Status, FitStatus::Done);
  EXPECT_TRUE(fixed.notices.Notices.empty());
  EXPECT_FALSE(fixed.notices.Best);
  EXPECT_EQ(fixed.notices.Message(), "");
  FitStart bad;
  bad.A = "x";
  const Analysed refused = Analyse(ModelChoice::BoundsTriangular, kEight, bad);
  EXPECT_EQ(refused.search.Status, FitStatus::Refused);
  EXPECT_TRUE(refused.notices.Notices.empty());
  EXPECT_FALSE(refused.notices.Best);
}

}  // namespace
}  // namespace ostrevy
