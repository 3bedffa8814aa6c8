/*
 * Turns a fit's outcome and the best-fit analysis into notices and at most one offered fit. The
 * AnalyseFit overloads all lead to AnalyseWith, typed texts going through ParseStart first.
 * AnalyseWith settles the bounds, has FindModelBestFit called on the sample or the workspace, and
 * passes the answer to NoticesOf, which sets the condition and appends the notices in the order
 * they are shown. The iteration-cap notice comes last and does not depend on the analysis, so a
 * sample the analysis refuses still gets it.
 */
#include "analysis/Notices.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/BestFit.h"

#include "engine/Faults.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

// A value in fixed notation with its trailing zeros trimmed (one decimal
// kept); a value too small or too large for eight decimals in scientific
// notation with nine digits.
std::string Plain(extended value) {
  const extended size = std::fabs(value);
  // Zero fails both tests and is written in fixed notation. An infinite value passes the second
  // and prints as inf, which matters for powers that run off. A value such as 0.0000123456789
  // would keep only four significant digits at eight decimals.
  if ((size > 0 && size < 1e-4L) || size >= 1e15L) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.8Le", value);
    return buffer;
  }
  std::string t = FormatFixed(value, 0, 8);
  const auto dot = t.find('.');
  // Trimming is only right for digits after a decimal point: cutting the end zero of 1.5e+20 would
  // turn it into 1.5e+2. Otherwise 2.50000000 becomes 2.5 and 3.00000000 becomes 3.0.
  if (dot == std::string::npos || t.find_first_of("eE") != std::string::npos) return t;
  while (t.size() > dot + 2 && t.back() == '0') t.pop_back();
  return t;
}

// "log-likelihood L at a = ..., m = ..., b = ...[, n = ...]" and the powers
// and alpha the model estimates.
std::string FitWords(const OfferedFit& offered) {
  const FittedDistribution& f = offered.Fit;
  std::string line = "log-likelihood " + Plain(offered.LogLik) + " at a = " + Plain(f.A) + ", m = " + Plain(f.M) +
                     ", b = " + Plain(f.B);
  switch (f.Model) {
    case FitModel::Triangular: break;
    case FitModel::TSP: line += ", n = " + Plain(f.N1); break;
    case FitModel::GTSP: line += ", n1 = " + Plain(f.N1) + ", n3 = " + Plain(f.N3); break;
    case FitModel::UTSP:
      line += ", n1 = " + Plain(f.N1) + ", n3 = " + Plain(f.N3) + ", alpha = " + Plain(f.Alpha);
      break;
  }
  return line;
}

// The rule a regular fit keeps, in words.
std::string RuleWords(const ModelBestFit& best) {
  // Past this test the words follow from the model alone, not from Rule. The triangular case has
  // to come before the last line, which would otherwise claim a condition on n for it.
  if (best.Rule == RegularRule::TwoValuesEachSide) return "at least two values on each side of m";
  if (IsTriangular(best.Model)) return "finite bounds";
  if (HasTwoPowers(best.Model)) return "n1, n3 >= 1, finite bounds";
  return "n >= 1, finite bounds";
}

OfferedFit Offer(ModelChoice choice, const FittedDistribution& fit, extended logLik, bool regular) {
  OfferedFit out;
  out.Regular = regular;
  WriteFields(choice, fit, logLik, out);
  return out;
}

void Add(FitNotices& notices, NoticeKind kind, std::string text) {
  notices.Notices.push_back(Notice{kind, std::move(text)});
}

// The notices the outcome carries by itself: the iteration cap.
void AddOutcomeNotices(FitNotices& notices, const FitOutcome& outcome) {
  // Converged is read only for a finished search, so a faulted or refused outcome gets no such
  // notice.
  if (outcome.Status == FitStatus::Done && !outcome.Results.Converged) {
    Add(notices, NoticeKind::NotConverged,
        "The search stopped after " + std::to_string(outcome.Results.Iterations) +
            " iterations without converging: its estimate is where it stopped");
  }
}

}  // namespace

const char* NoticeKindName(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::NBelowOne: return "n_below_one";
    case NoticeKind::NoFiniteMaximum: return "no_finite_maximum";
    case NoticeKind::RegularFit: return "regular_fit";
    case NoticeKind::BetterFit: return "better_fit";
    case NoticeKind::BestFit: return "best_fit";
    case NoticeKind::BracketLimited: return "bracket_limited";
    case NoticeKind::SearchFault: return "search_fault";
    case NoticeKind::NotConverged: return "not_converged";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, a compiler can
  // warn when a new kind has no name here.
  return "";
}

const char* FitConditionName(FitCondition condition) {
  switch (condition) {
    case FitCondition::Regular: return "ok";
    case FitCondition::Degenerate: return "degenerate";
    case FitCondition::NoMaximum: return "no_maximum";
  }
  return "";
}

std::vector<std::string> FitNotices::Lines() const {
  std::vector<std::string> lines;
  for (const Notice& notice : Notices) {
    if (notice.Kind == NoticeKind::NotConverged) continue;  // the command's own message said it
    lines.push_back(notice.Text);
  }
  return lines;
}

// Unlike Lines, this leaves out no kind, so the iteration-cap sentence is part of the result. The
// separator goes in front of a text once something has been written, which avoids one at the start
// or the end.
std::string FitNotices::Message() const {
  std::string text;
  for (const Notice& notice : Notices) text += (text.empty() ? "" : "; ") + notice.Text;
  return text;
}

std::string SupportBoundIntervalNote(ModelChoice choice) {
  if (!BoundsEstimated(choice)) return {};
  return "The bootstrap intervals of the support bounds a and b are approximate: an estimated bound is not a smooth "
         "function of the sample (it sits at or beyond its extreme values), and a nonparametric interval for a can "
         "lie above X(1)";
}

void WriteFields(ModelChoice choice, const FittedDistribution& fit, extended logLik, OfferedFit& out) {
  out.Choice = choice;
  out.Fit = fit;
  out.LogLik = logLik;
  // Value and text of a field are set together here and cleared together by empty, so the two
  // arrays agree on which fields are present.
  const auto put = [&](int field, extended value) {
    out.Values[field] = value;
    out.Texts[field] = FormatFixed(value, 10, 8);
  };
  // Clearing is needed because out belongs to the caller: a reused OfferedFit could otherwise keep
  // an a, b or alpha from an earlier choice.
  const auto empty = [&](int field) {
    out.Values[field] = std::nullopt;
    out.Texts[field].clear();
  };
  if (BoundsEstimated(choice)) {
    put(kFieldA, fit.A);
    put(kFieldB, fit.B);
  } else {
    empty(kFieldA);
    empty(kFieldB);
  }
  put(kFieldM, fit.M);
  // Both powers are written for every choice, including those with a single power; only a, b and
  // alpha depend on the choice.
  put(kFieldN1, fit.N1);
  put(kFieldN3, fit.N3);
  if (HasTwoPowers(choice)) {
    put(kFieldAlpha, fit.Alpha);
  } else {
    empty(kFieldAlpha);
  }
  put(kFieldLogLik, logLik);
  // For a very negative logLik exp gives 0, and for a very large one infinity. The stored value
  // keeps that result; only the text is replaced, which must happen after put because put writes
  // the text too.
  put(kFieldLik, std::exp(logLik));
  // The text holds a likelihood beyond the range of extended too.
  out.Texts[kFieldLik] = FormatFixedExp(logLik, 10, 8);
}

namespace {

std::string Value(extended x) { return Plain(x); }

// The plain words on a likelihood without a finite maximum: where it runs
// off and the log-likelihood it approaches.
std::string LimitWords(const ModelBestFit& best, std::span<const extended> sorted) {
  // The sample must not be empty, since front and back are undefined on an empty span.
  const std::string first = "X(1) = " + Value(sorted.front());
  const std::string last = "X(s) = " + Value(sorted.back());
  std::string text = "The likelihood has no finite maximum: ";
  // An unbounded likelihood returns from this block without naming a supremum, because there is no
  // finite number to give.
  if (best.Kind == BestFitKind::Unbounded) {
    switch (best.Limit) {
      case LimitShape::LeftPowerRunsOff:
        return text + "it grows without bound as m approaches " + first +
               " from above with n1 and alpha growing together";
      case LimitShape::RightPowerRunsOff:
        return text + "it grows without bound as m approaches " + last +
               " from below with n3 growing and alpha shrinking towards 0";
      default: return text + "it grows without bound";
    }
  }
  const std::string supremum = "log-likelihood " + Value(best.BestLogLik);
  switch (best.Limit) {
    case LimitShape::LeftPowerRunsOff:
      return text + "it approaches its supremum, " + supremum + ", as m goes to " + first +
             " and n1 grows without end (the piece left of m vanishes)";
    case LimitShape::RightPowerRunsOff:
      return text + "it approaches its supremum, " + supremum + ", as m goes to " + last +
             " and n3 grows without end (the piece right of m vanishes)";
    case LimitShape::TwoSidedExponential:
      return text + "it keeps rising as the bounds widen and n grows, towards a two-sided exponential (mode " +
             Value(best.LimitMode) + ", scales " + Value(best.LimitLeft) + " left and " + Value(best.LimitRight) +
             " right) with " + supremum;
    case LimitShape::None: break;
  }
  return text + "its supremum is " + supremum;
}

}  // namespace

FitNotices NoticesOf(const ModelBestFit& best, const FitOutcome& outcome, std::span<const extended> sorted) {
  const ModelChoice choice = best.Model;
  const bool done = outcome.Status == FitStatus::Done;
  const ModelFit* offered = best.Offered();
  FitNotices notices;
  // Every status other than Done is worded as a fault, so callers must not pass a refused outcome;
  // AnalyseWith keeps those away. With no fit to offer the result stays empty, even when the
  // likelihood has no maximum.
  if (!done) {
    // Beside a fault: the fault stands; the analysis' fit is offered by it.
    if (!offered) return notices;
    // The last message is taken as the fault's text, with general words in its place when there
    // are none.
    const std::string fault = outcome.Messages.empty() ? std::string("an arithmetic fault") : outcome.Messages.back();
    Add(notices, NoticeKind::SearchFault,
        "The search ended in an arithmetic fault (" + fault + "); the best-fit analysis offers its fit beside it");
  }
  if (done && best.SearchNBelowOne) {
    notices.Condition = FitCondition::Degenerate;
    Add(notices, NoticeKind::NBelowOne,
        "The estimate has n = " + Plain(outcome.Results.Fit.N1) +
            " < 1, where the likelihood has no maximum (it grows without bound as a bound nears a data value): "
            "the estimate has no statistical meaning");
  }
  if (best.Kind != BestFitKind::Maximum) {
    // Degenerate takes precedence over NoMaximum. An estimate with n = 0.8 on a likelihood that
    // only approaches a limit keeps Degenerate but gets both notices.
    if (notices.Condition == FitCondition::Regular) notices.Condition = FitCondition::NoMaximum;
    Add(notices, NoticeKind::NoFiniteMaximum, LimitWords(best, sorted));
  }
  if (offered) {
    // An estimate with n < 1 makes the offer a regular fit even when the analysis found a maximum,
    // because that maximum holds only under the rule that powers are at least 1.
    const bool regular = best.Kind != BestFitKind::Maximum || best.SearchNBelowOne;
    // The margin decides only whether a fit may be called better. A regular fit, or one beside a
    // fault, is offered whatever its log-likelihood, so it can lie below that of a degenerate
    // estimate.
    const bool better = done && offered->LogLik > outcome.Results.LogLik + kBetterFitMargin;
    if (!done || regular || better) {
      notices.Best = Offer(choice, offered->Fit, offered->LogLik, regular);
      // Regular is tested before done, so a faulted search on a likelihood without a maximum gets
      // the regular-fit sentence, not the best-fit one. The better-fit branch is reached only when
      // the margin was exceeded.
      if (regular) {
        const std::string reach =
            best.Limit == LimitShape::TwoSidedExponential ? ", the nearest to the limit within reach" : "";
        Add(notices, NoticeKind::RegularFit,
            "The best regular fit (" + RuleWords(best) + reach + "): " + FitWords(*notices.Best));
      } else if (done) {
        Add(notices, NoticeKind::BetterFit, "A better fit exists: " + FitWords(*notices.Best));
      } else {
        Add(notices, NoticeKind::BestFit, "The best fit: " + FitWords(*notices.Best));
      }
    }
  }
  // Needs a finished search because the sentence quotes its estimate of b. It stands after the
  // offer, so the fit is shown first.
  if (done && best.BracketLimited) {
    Add(notices, NoticeKind::BracketLimited,
        "The estimate of b = " + Plain(outcome.Results.Fit.B) +
            " sits at the top of the search's bracket for b, just above X(s): the bracket limited it, and the "
            "likelihood still rises beyond");
  }
  return notices;
}

bool AnalysisSearches(ModelChoice choice) {
  return choice != ModelChoice::FixedTriangular && choice != ModelChoice::FixedTSP;
}

namespace {

// AnalyseFit with the best fit found by find(a, b, search) (on the sample
// itself or on a workspace holding it).
template <class Find>
FitNotices AnalyseWith(ModelChoice choice, const StartValues& start, const FitOutcome& outcome,
                       std::span<const extended> sorted, Find&& find) {
  FitNotices notices;
  const bool done = outcome.Status == FitStatus::Done;
  // A finished fixed-bounds triangular or TSP fit skips the analysis, but a faulted one does not.
  // A refused outcome or an empty sample goes straight to the outcome's own notices.
  if (((done && AnalysisSearches(choice)) || outcome.Status == FitStatus::Fault) && !sorted.empty()) {
    // The typed bounds (fixed-bounds models), as the estimate read them.
    const extended a = done ? outcome.Results.Fit.A : start.A;
    // With estimated bounds a finished search puts its estimates here, not typed values. That does
    // no harm, as FindModelBestFit hands a and b on only for fixed bounds.
    const extended b = done ? outcome.Results.Fit.B : start.B;
    std::optional<SearchFit> search;
    if (done) search = SearchFit{outcome.Results.Fit, outcome.Results.LogLik};
    try {
      // The assignment happens only after both calls return, so an exception leaves notices empty
      // rather than half filled.
      notices = NoticesOf(find(a, b, search), outcome, sorted);
    } catch (const ArithmeticFault&) {
      // A sample the analysis cannot take: the estimate stands alone.
    } catch (const SampleRefusal&) {
    }
  }
  // Placed after the handlers so that it also runs when the analysis was skipped or threw.
  AddOutcomeNotices(notices, outcome);
  return notices;
}

}  // namespace

FitNotices AnalyseFit(ModelChoice choice, const StartValues& start, const FitOutcome& outcome,
                      std::span<const extended> sorted) {
  return AnalyseWith(choice, start, outcome, sorted,
                     [&](extended a, extended b, const std::optional<SearchFit>& search) {
                       return FindModelBestFit(choice, sorted, a, b, search);
                     });
}

FitNotices AnalyseFit(ModelChoice choice, const StartValues& start, const FitOutcome& outcome,
                      FitWorkspace& workspace) {
  // The span looks into workspace.Store, and NoticesOf reads it again after the search, so the
  // search must leave the stored values in place.
  return AnalyseWith(choice, start, outcome, workspace.Store.Values(),
                     [&](extended a, extended b, const std::optional<SearchFit>& search) {
                       return FindModelBestFit(choice, workspace, a, b, search);
                     });
}

namespace {

// The analysis from typed texts, on a copy of the sample or on a workspace.
template <class Sample>
FitNotices AnalyseTyped(ModelChoice choice, const FitStart& start, const FitOutcome& outcome, Sample&& sample) {
  // Texts that are not numbers were refused before any estimate: the
  // outcome's notices alone.
  const ParsedStart parsed = ParseStart(start, choice);
  if (!parsed.Values) {
    FitNotices notices;
    AddOutcomeNotices(notices, outcome);
    return notices;
  }
  // The parsed StartValues select the overloads that run the analysis. Passing start on instead
  // would come back to this function without end.
  return AnalyseFit(choice, *parsed.Values, outcome, sample);
}

}  // namespace

FitNotices AnalyseFit(ModelChoice choice, const FitStart& start, const FitOutcome& outcome,
                      std::span<const extended> sorted) {
  return AnalyseTyped(choice, start, outcome, sorted);
}

FitNotices AnalyseFit(ModelChoice choice, const FitStart& start, const FitOutcome& outcome, FitWorkspace& workspace) {
  // Sample is deduced as a reference here, so the analysis works on the caller's workspace and not
  // on a copy.
  return AnalyseTyped(choice, start, outcome, workspace);
}

}  // namespace ostrevy
