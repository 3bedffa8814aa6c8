#include "analysis/Notices.h"

#include <cmath>
#include <memory>

#include "engine/Faults.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

// A value in fixed notation with its trailing zeros trimmed (one decimal kept).
std::string Plain(extended value) {
  std::string t = FormatFixed(value, 0, 8);
  const auto dot = t.find('.');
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

// The rule a regular fit of the model keeps, in words.
std::string RegularRule(ModelChoice choice) {
  if (choice == ModelChoice::FixedUTSP) return "at least two values on each side of m";
  if (IsTriangular(choice)) return "finite bounds";
  if (HasTwoPowers(choice)) return "n1, n3 >= 1, finite bounds";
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

// The sentence that offers the fit: "The best regular fit (rule): ..." or
// "A better fit exists: ...".
void AddOffer(FitNotices& notices, ModelChoice choice, const std::string& reach = "") {
  const OfferedFit& best = *notices.Best;
  if (best.Regular) {
    Add(notices, NoticeKind::RegularFit,
        "The best regular fit (" + RegularRule(choice) + reach + "): " + FitWords(best));
  } else {
    Add(notices, NoticeKind::BetterFit, "A better fit exists: " + FitWords(best));
  }
}

// The notices the outcome carries by itself: the iteration cap.
void AddOutcomeNotices(FitNotices& notices, const FitOutcome& outcome) {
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
    case NoticeKind::BracketLimited: return "bracket_limited";
    case NoticeKind::SearchFault: return "search_fault";
    case NoticeKind::NotConverged: return "not_converged";
  }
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

std::string FitNotices::Message() const {
  std::string text;
  for (const Notice& notice : Notices) text += (text.empty() ? "" : "; ") + notice.Text;
  return text;
}

void WriteFields(ModelChoice choice, const FittedDistribution& fit, extended logLik, OfferedFit& out) {
  out.Choice = choice;
  out.Fit = fit;
  out.LogLik = logLik;
  const auto put = [&](int field, extended value) {
    out.Values[field] = value;
    out.Texts[field] = FormatFixed(value, 10, 8);
  };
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
  put(kFieldN1, fit.N1);
  put(kFieldN3, fit.N3);
  if (HasTwoPowers(choice)) {
    put(kFieldAlpha, fit.Alpha);
  } else {
    empty(kFieldAlpha);
  }
  put(kFieldLogLik, logLik);
  put(kFieldLik, std::exp(logLik));
}

FitNotices NoticesOf(ModelChoice choice, const BestFit& fit) {
  FitNotices notices;
  if (fit.SearchNBelowOne) {
    notices.Condition = FitCondition::Degenerate;
    Add(notices, NoticeKind::NBelowOne,
        "The estimate has n = " + Plain(fit.SearchN) +
            " < 1, where the likelihood has no maximum (it grows without bound as a bound nears a data value): "
            "the estimate has no statistical meaning");
  }
  if (fit.NoFiniteMaximum) {
    // n < 1 says it first when both hold; the limit is then named too.
    if (notices.Condition == FitCondition::Regular) notices.Condition = FitCondition::NoMaximum;
    Add(notices, NoticeKind::NoFiniteMaximum,
        "The likelihood has no finite maximum: it keeps rising as the bounds widen and n grows, towards a "
        "two-sided exponential (mode " + Plain(fit.LimitMode) + ", scales " + Plain(fit.LimitLeft) + " left and " +
            Plain(fit.LimitRight) + " right) with log-likelihood " + Plain(fit.LimitLogLik));
  }
  const bool degenerate = notices.Degenerate();
  if (fit.Better || degenerate) {
    notices.Best = Offer(choice, fit.Fit, fit.LogLik, degenerate);
    AddOffer(notices, choice, fit.NoFiniteMaximum ? ", the nearest to the limit within reach" : "");
  }
  if (fit.BracketLimited) {
    Add(notices, NoticeKind::BracketLimited,
        "The estimate of b = " + Plain(fit.SearchB) +
            " sits at the top of the search's bracket for b, just above X(s): the bracket limited it, and the "
            "likelihood still rises beyond");
  }
  return notices;
}

bool AnalysisSearches(ModelChoice choice) { return BoundsEstimated(choice); }

FitNotices AnalyseFit(ModelChoice choice, const FitOutcome& outcome, FitWorkspace& workspace) {
  FitNotices notices;
  if (outcome.Status == FitStatus::Done && BoundsEstimated(choice) && outcome.Results.BoundsEstimated) {
    try {
      notices = NoticesOf(choice, FindBestFit(workspace, IsTriangular(choice), AnswerOf(outcome.Results)));
    } catch (const ArithmeticFault&) {
      // A sample the analysis cannot take: the estimate stands alone.
    } catch (const SampleRefusal&) {
    }
  }
  AddOutcomeNotices(notices, outcome);
  return notices;
}

FitNotices AnalyseFit(ModelChoice choice, const FitOutcome& outcome, std::span<const extended> sorted) {
  auto workspace = std::make_unique<FitWorkspace>();
  LoadSample(workspace->Store, sorted);
  return AnalyseFit(choice, outcome, *workspace);
}

}  // namespace ostrevy
