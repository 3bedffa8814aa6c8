#include "analysis/BestFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "analysis/BestFitScreen.h"
#include "engine/Faults.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

// The grid of log gaps: ln((X(1) - a)/w) and ln((b - X(s))/w) from kGridLow
// to kGridHigh. Below the grid the profile is close to its edge (a = X(1) or
// b = X(s)), which is searched on its own; above it only the TSP can gain,
// on its way to the two-sided exponential.
constexpr double kGridLow = -12;
constexpr double kGridHigh = 5;
constexpr double kGridStep = 0.5;
// Newton steps stay within these log gaps: 1e-13 w to 1e6 w.
constexpr extended kGapFloor = -30;
constexpr extended kGapCap = 13.8155105579642741L;  // ln 1e6
// Grid maxima polished, besides the search's own answer: at least
// kStarts, more on smaller samples (up to kStartBudget / s), as the flat
// ridges of the TSP's likelihood hold several local maxima.
constexpr std::size_t kStarts = 16;
constexpr double kStartBudget = 2e5;
// Above this many values the compass steps compare the profile formed in
// double precision (a screening, about a tenth of an exact evaluation) and
// form the exact one only where they end; up to it every point is evaluated
// exactly. Steps below kScreenedFloor would compare rounding noise.
constexpr std::int32_t kExactCompassSamples = 500;
constexpr extended kScreenedFloor = 0x1p-23L;
// Above this many values the grid is formed a chunk of kGridChunk values at
// a time, so that its memory does not grow with the sample.
constexpr std::int32_t kGridWholeSamples = 1 << 16;
constexpr std::int32_t kGridChunk = 4096;
constexpr std::int32_t kScreenedChunk = 1024;
// Rounds of Newton steps and new modes from one start.
constexpr int kModeRounds = 6;
constexpr int kNewtonSteps = 80;

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

// The log gap of grid line k >= 1 (line 0 is the edge).
double GridGap(int k) { return kGridLow + (k - 1) * kGridStep; }

// Which side a trial sits on: inside, or on the limit a = X(1) with m = a,
// or b = X(s) with m = b, or both with n = 1 (TSP only).
enum class Side { Inside, EdgeA, EdgeB, Corner };

struct Trial {
  Side side = Side::Inside;
  extended u = 0;  // ln((X(1) - a)/w), unused on EdgeA and Corner
  extended v = 0;  // ln((b - X(s))/w), unused on EdgeB and Corner
};

// One exactly evaluated fit (data's scale).
struct Candidate {
  bool valid = false;
  extended A = 0, M = 0, B = 0, N = 2, LogLik = 0;
  std::int32_t R = 0;  // first index of the mode's value
  Trial at;
};

class Searcher {
 public:
  Searcher(FitWorkspace& ws, bool triangular) : ws_(ws), g_(ws.Engine), tri_(triangular) {
    const SampleStore& store = ws.Store;
    s_ = store.DataCount;
    x1_ = store.X[1];
    xs_ = store.X[s_];
    w_ = Checked(xs_ - x1_);
    if (!(w_ > 0)) throw SampleRefusal("Estimating the bounds needs at least two distinct values");
    yd_.assign(static_cast<std::size_t>(s_) + 1, 0);
    ycd_.assign(static_cast<std::size_t>(s_) + 1, 0);
    runStart_.assign(static_cast<std::size_t>(s_) + 1, 1);
    for (std::int32_t i = 1; i <= s_; ++i) {
      yd_[i] = static_cast<double>(Y(i));
      ycd_[i] = static_cast<double>(Div(Checked(xs_ - store.X[i]), w_));
      runStart_[i] = (i > 1 && store.X[i] == store.X[i - 1]) ? runStart_[i - 1] : i;
    }
    lastRunStart_ = runStart_[s_];
    // A round of compass steps that finds nothing better reads the parts of
    // u + step, u - step and u on the left, v, v + step and v - step on the
    // right, each more than once: with three kept a side it forms four new
    // ones a round (two kept would form eight). The six lines (48 bytes a
    // value) are given back before every exact evaluation on large samples,
    // whose running sums need more.
    leftParts_.resize(3);
    rightParts_.resize(3);
  }

  std::int32_t evaluations() const { return evaluations_; }

  // y_i = (x_i - X(1)) / w, i = 1..s, formed where needed (a sample of 10^6
  // values would keep 16 MB for the few places that read it; the same
  // operations give the same value every time, and none faults when the
  // constructor's did not).
  extended Y(std::int32_t i) const { return Div(Checked(ws_.Store.X[i] - x1_), w_); }

  // ---- Exact evaluations through the fixed-bounds estimators ----

  // a and b on the data's scale for a trial.
  extended LowerOf(const Trial& t) const {
    return (t.side == Side::EdgeA || t.side == Side::Corner) ? x1_ : Checked(x1_ - Checked(w_ * Exp(t.u)));
  }
  extended UpperOf(const Trial& t) const {
    return (t.side == Side::EdgeB || t.side == Side::Corner) ? xs_ : Checked(xs_ + Checked(w_ * Exp(t.v)));
  }

  // The fixed-bounds estimate at a trial, kept for the trials evaluated
  // last: the Newton steps after the compass often return to a point already
  // evaluated, and the exact compass to the centre it just left (the same
  // operations give the same fit).
  Candidate Exact(const Trial& t) {
    for (const Candidate& kept : exactKept_)
      if (kept.at.side == t.side && kept.at.u == t.u && kept.at.v == t.v) return kept;
    Candidate c = Evaluated(t);
    if (exactKept_.size() == kExactKept) exactKept_.erase(exactKept_.begin());
    exactKept_.push_back(c);
    return c;
  }

  Candidate Evaluated(const Trial& t) {
    Candidate c;
    c.at = t;
    // On a sample beyond the window's size the screening's scratch (32
    // bytes a value) goes before the estimate's running sums are built, and
    // those (about 110 bytes a value) go after it: neither stacks on the other.
    ReleaseLargeScreening();
    try {
      c.A = LowerOf(t);
      c.B = UpperOf(t);
      // A gap below the resolution of the data's scale is the edge itself.
      if (t.side == Side::Inside && (!(c.A < x1_) || !(c.B > xs_))) return c;
      if (t.side == Side::EdgeA && !(c.B > xs_)) return c;
      if (t.side == Side::EdgeB && !(c.A < x1_)) return c;
      ++evaluations_;
      const extended width = Checked(c.B - c.A);
      if (t.side == Side::Corner) {
        // The uniform on [X(1), X(s)]: the TSP with n = 1, m anywhere.
        c.M = x1_;
        c.N = 1;
        c.R = 1;
        c.LogLik = Checked(-Checked(static_cast<extended>(s_) * Ln(width)));
        c.valid = true;
        return c;
      }
      g_.ParamA = c.A;
      g_.ParamB = c.B;
      g_.StandardiseSample();
      extended M = 0, N = 0, L = 0;
      if (t.side == Side::Inside) {
        g_.EstimateUnimodal(tri_, M, N, L);
        g_.ReleaseLargeScratch();
        const auto first = std::lower_bound(g_.Z.begin() + 1, g_.Z.begin() + 1 + s_, M);
        c.R = static_cast<std::int32_t>(first - g_.Z.begin());
        c.M = Checked(Checked(width * M) + c.A);
      } else {
        // m at the bound: the one log product that stays finite there, then
        // n and the log-likelihood as the n >= 1 branch forms them.
        const bool atA = t.side == Side::EdgeA;
        c.R = atA ? 1 : s_;
        const extended v = g_.LogM(c.R, 1, s_, 0, 1);
        N = tri_ ? extended(2) : Div(static_cast<extended>(-s_), v);
        if (!(N >= 1)) N = 1;
        L = Checked(Checked(Ln(N) * s_) + Checked((N - 1) * v));
        c.M = atA ? x1_ : xs_;
        c.R = runStart_[c.R];
      }
      c.N = N;
      c.LogLik = Checked(L - Checked(static_cast<extended>(s_) * Ln(width)));
      c.valid = true;
    } catch (const ArithmeticFault&) {
      g_.ReleaseLargeScratch();
      c.valid = false;
    }
    return c;
  }

  // Gives back ScreenAt's scratch on a sample beyond the window's size (the
  // next ScreenAt forms it again, the same values).
  void ReleaseLargeScreening() {
    if (s_ <= kMaxSampleSize) return;
    for (auto* cache : {&leftParts_, &rightParts_})
      for (ScreenParts& slot : *cache) slot = ScreenParts();
  }

  // ---- Screening in double precision ----

  // For a lower bound a (unit scale y, a <= 0): left[r] = sum_{i<r} ln(y_i - a)
  // - (r - 1) ln(y_r - a), the left part of the log product at mode y_r.
  void LeftParts(double a, std::vector<double>& left) const {
    left.assign(static_cast<std::size_t>(s_) + 1, 0);
    double sum = 0;
    for (std::int32_t r = 1; r <= s_; ++r) {
      const double l = std::log(yd_[r] - a);
      left[r] = r == 1 ? 0 : sum - (r - 1) * l;
      sum += l;
    }
  }
  // For an upper bound b >= 1: right[r] = sum_{i>r} ln(b - y_i) - (s - r) ln(b - y_r).
  void RightParts(double b, std::vector<double>& right) const {
    right.assign(static_cast<std::size_t>(s_) + 1, 0);
    double sum = 0;
    for (std::int32_t r = s_; r >= 1; --r) {
      const double l = std::log(b - yd_[r]);
      right[r] = r == s_ ? 0 : sum - (s_ - r) * l;
      sum += l;
    }
  }

  // The log-likelihood on the unit scale from the largest log product L and
  // the width b - a.
  double ModelValue(double L, double width) const {
    const double s = s_;
    double ll = 0;
    if (tri_) {
      ll = s * std::log(2.0) + L;
    } else {
      const double n = L < 0 ? -s / L : 1;
      ll = n > 1 ? s * std::log(n) + (n - 1) * L : 0;
    }
    return ll - s * std::log(width);
  }

  // Blocks of kBlock values whose largest left and right parts bound their
  // joined parts: l <= L and r <= R give l + r <= L + R after rounding too.
  static constexpr std::int32_t kBlock = 32;
  static std::int32_t BlocksOf(std::int32_t n) { return (n + kBlock - 1) / kBlock; }

  // out[b] = the largest of p[k] in block b of the n values (NaN passed over,
  // -infinity when none).
  static void BlockMaxima(const double* p, std::int32_t n, double* out) { bestfit::BlockMaxima(p, n, kBlock, out); }

  // The largest of `start` and left[k] + right[k], k < n (NaN passed over),
  // from the block maxima of each: the block of the largest bound first, then
  // only the blocks whose bound exceeds the largest value so far. The same
  // value as joining every pair.
  static double LargestJoined(const double* left, const double* right, std::int32_t n, const double* maxLeft,
                              const double* maxRight, double start) {
    const std::int32_t blocks = BlocksOf(n);
    std::int32_t top = -1;
    double topBound = kMinusInf;
    for (std::int32_t b = 0; b < blocks; ++b) {
      const double bound = maxLeft[b] + maxRight[b];
      if (bound > topBound) {
        topBound = bound;
        top = b;
      }
    }
    double best = start;
    const auto scan = [&](std::int32_t b) {
      const std::int32_t lo = b * kBlock, hi = std::min(n, lo + kBlock);
      double m[4] = {best, kMinusInf, kMinusInf, kMinusInf};
      std::int32_t k = lo;
      for (; k + 3 < hi; k += 4)
        for (int c = 0; c < 4; ++c) {
          const double v = left[k + c] + right[k + c];
          m[c] = v > m[c] ? v : m[c];
        }
      for (; k < hi; ++k) {
        const double v = left[k] + right[k];
        m[0] = v > m[0] ? v : m[0];
      }
      best = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
    };
    if (top < 0 || !(topBound > best)) return best;
    scan(top);
    for (std::int32_t b = 0; b < blocks; ++b)
      if (b != top && maxLeft[b] + maxRight[b] > best) scan(b);
    return best;
  }

  struct GridPoint {
    double value = kMinusInf;
    int i = 0, j = 0;  // 0: the edge (a = X(1) or b = X(s)); k >= 1: kGridLow + (k - 1) step
  };

  // The profile on the grid with its edges; returns its best local maxima.
  //
  // The grid is first formed with the screening logarithm, each value with a
  // rigorous bound on its distance to the value the library logarithm gives
  // (Slack). A point that a neighbour surely beats is no local maximum; only
  // the others and the neighbours that might beat them are formed with the
  // library logarithm, in the same operations as before, and decide. So the
  // maxima and their values are those of the grid formed whole, bit for bit,
  // while most grid lines take only the vectorised logarithm.
  std::vector<GridPoint> ScreenGrid() {
    const int n = static_cast<int>(std::lround((kGridHigh - kGridLow) / kGridStep)) + 1;
    const int size = n + 1;
    const std::size_t points = static_cast<std::size_t>(size) * size;
    std::vector<double> value(points, kMinusInf), slack(points, 0);
    ScreenedGrid(size, value, slack);
    value[0] = tri_ ? kMinusInf : 0;  // the uniform on [X(1), X(s)]: the one value known exactly
    slack[0] = 0;
    const auto at = [size](int i, int j) { return static_cast<std::size_t>(i) * size + j; };
    std::vector<char> possible(points, 0), need(points, 0);
    for (int i = 0; i < size; ++i)
      for (int j = 0; j < size; ++j) {
        const std::size_t p = at(i, j);
        const double high = value[p] + slack[p], low = value[p] - slack[p];
        bool beaten = false;
        for (int di = -1; di <= 1 && !beaten; ++di)
          for (int dj = -1; dj <= 1 && !beaten; ++dj) {
            const int ii = i + di, jj = j + dj;
            if ((di == 0 && dj == 0) || ii < 0 || jj < 0 || ii >= size || jj >= size) continue;
            const std::size_t q = at(ii, jj);
            beaten = value[q] - slack[q] > high;
          }
        if (beaten) continue;
        possible[p] = need[p] = 1;
        for (int di = -1; di <= 1; ++di)
          for (int dj = -1; dj <= 1; ++dj) {
            const int ii = i + di, jj = j + dj;
            if ((di == 0 && dj == 0) || ii < 0 || jj < 0 || ii >= size || jj >= size) continue;
            const std::size_t q = at(ii, jj);
            if (!(value[q] + slack[q] < low)) need[q] = 1;
          }
      }
    // Exact values where needed; elsewhere -infinity, below every point
    // that it neighbours and that might be a maximum.
    std::vector<double> grid(points, kMinusInf);
    ExactGrid(size, need, grid);
    return MaximaOf(size, grid, possible);
  }

  // The grid's values where `need` asks, bit for bit as the grid formed whole
  // (left parts as LeftParts, right parts as RightParts, joined as
  // LargestJoined), in memory of a chunk of values a grid line needed: the
  // chunks from the top (the right parts' order), each line's left sum
  // resumed from where a first pass left it at the chunk's start. Samples up
  // to kGridWholeSamples values take one chunk.
  void ExactGrid(int size, const std::vector<char>& need, std::vector<double>& grid) const {
    const auto gap = GridGap;
    const int lines = size - 1;  // grid lines k = 1..size-1 on each side
    const auto at = [size](int i, int j) { return static_cast<std::size_t>(i) * size + j; };
    // The lines needed on each side (index k - 1 for grid line k).
    std::vector<int> leftLines, rightLines;
    std::vector<int> leftSlot(static_cast<std::size_t>(lines), -1), rightSlot(static_cast<std::size_t>(lines), -1);
    for (int k = 1; k < size; ++k) {
      bool left = false, right = false;
      for (int m = 0; m < size; ++m) {
        left = left || need[at(k, m)];
        right = right || need[at(m, k)];
      }
      if (left) {
        leftSlot[k - 1] = static_cast<int>(leftLines.size());
        leftLines.push_back(k - 1);
      }
      if (right) {
        rightSlot[k - 1] = static_cast<int>(rightLines.size());
        rightLines.push_back(k - 1);
      }
    }
    std::vector<double> as(static_cast<std::size_t>(lines)), bs(static_cast<std::size_t>(lines));
    for (int k = 1; k < size; ++k) {
      as[k - 1] = -std::exp(gap(k));
      bs[k - 1] = 1.0 + std::exp(gap(k));
    }
    const std::int32_t chunk = s_ > kGridWholeSamples ? kGridChunk : s_;
    const std::int32_t chunks = (s_ + chunk - 1) / chunk;
    const std::size_t nl = leftLines.size(), nr = rightLines.size();
    // The left running sum of each line at the start of each chunk.
    std::vector<double> resume(nl * chunks, 0);
    if (chunks > 1)
      for (std::size_t u = 0; u < nl; ++u) {
        const double a = as[leftLines[u]];
        double sum = 0;
        for (std::int32_t r = 1; r <= s_; ++r) {
          if ((r - 1) % chunk == 0) resume[u * chunks + (r - 1) / chunk] = sum;
          sum += std::log(yd_[r] - a);
        }
      }
    // The pairs of inside points needed.
    std::vector<std::pair<int, int>> pairs;
    for (int i = 1; i < size; ++i)
      for (int j = 1; j < size; ++j)
        if (need[at(i, j)]) pairs.emplace_back(leftSlot[i - 1], rightSlot[j - 1]);
    std::vector<double> largest(pairs.size(), kMinusInf);
    std::vector<double> leftTop(nl), rightBottom(nr);
    std::vector<double> suffix(nr, 0);
    std::vector<double> lefts(nl * chunk), rights(nr * chunk);
    const std::int32_t blocks = BlocksOf(chunk);
    std::vector<double> leftMaxima(nl * blocks), rightMaxima(nr * blocks);
    for (std::int32_t c = chunks - 1; c >= 0; --c) {
      const std::int32_t lo = 1 + c * chunk, hi = std::min(s_, (c + 1) * chunk), n = hi - lo + 1;
      for (std::size_t u = 0; u < nr; ++u) {
        const double b = bs[rightLines[u]];
        double* const right = &rights[u * chunk] - lo;
        double sum = suffix[u];
        for (std::int32_t r = hi; r >= lo; --r) {
          const double l = std::log(b - yd_[r]);
          right[r] = r == s_ ? 0 : sum - (s_ - r) * l;
          sum += l;
        }
        suffix[u] = sum;
        if (lo == 1) rightBottom[u] = right[1];
        BlockMaxima(&rights[u * chunk], n, &rightMaxima[u * blocks]);
      }
      for (std::size_t u = 0; u < nl; ++u) {
        const double a = as[leftLines[u]];
        double* const left = &lefts[u * chunk] - lo;
        double sum = resume[u * chunks + c];
        for (std::int32_t r = lo; r <= hi; ++r) {
          const double l = std::log(yd_[r] - a);
          left[r] = r == 1 ? 0 : sum - (r - 1) * l;
          sum += l;
        }
        if (hi == s_) leftTop[u] = left[s_];
        BlockMaxima(&lefts[u * chunk], n, &leftMaxima[u * blocks]);
      }
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        const std::size_t u = static_cast<std::size_t>(pairs[k].first), v = static_cast<std::size_t>(pairs[k].second);
        largest[k] = LargestJoined(&lefts[u * chunk], &rights[v * chunk], n, &leftMaxima[u * blocks],
                                   &rightMaxima[v * blocks], largest[k]);
      }
    }
    std::size_t k = 0;
    for (int i = 0; i < size; ++i) {
      const double a = i == 0 ? 0.0 : as[i - 1];
      for (int j = 0; j < size; ++j) {
        const double b = j == 0 ? 1.0 : bs[j - 1];
        if (i == 0 && j == 0) {
          if (!tri_) grid[0] = 0;  // the uniform on [X(1), X(s)]
          continue;
        }
        if (i > 0 && j > 0 && need[at(i, j)]) {
          grid[at(i, j)] = ModelValue(largest[k++], b - a);
        } else if (need[at(i, j)]) {
          const double L = i == 0 ? rightBottom[rightSlot[j - 1]] : leftTop[leftSlot[i - 1]];
          grid[at(i, j)] = ModelValue(L, b - a);
        }
      }
    }
  }

  // The grid formed with the screening logarithm (the same distances, the
  // same sums in the same order), and for each value a bound on its distance
  // to the value ExactGrid forms.
  void ScreenedGrid(int size, std::vector<double>& value, std::vector<double>& slack) const {
    const auto gap = GridGap;
    const int lines = size - 1;
    const auto at = [size](int i, int j) { return static_cast<std::size_t>(i) * size + j; };
    std::vector<double> es(static_cast<std::size_t>(lines)), as(static_cast<std::size_t>(lines)),
        bs(static_cast<std::size_t>(lines));
    for (int k = 1; k < size; ++k) {
      es[k - 1] = std::exp(gap(k));
      as[k - 1] = -es[k - 1];
      bs[k - 1] = 1.0 + es[k - 1];
    }
    // Chunks of kScreenedChunk values: 70 lines of a chunk stay in cache,
    // and fresh memory costs a page fault every 4 KiB.
    const std::int32_t chunk = std::min(s_, kScreenedChunk);
    const std::int32_t chunks = (s_ + chunk - 1) / chunk;
    const std::size_t nl = static_cast<std::size_t>(lines);
    std::vector<double> logs(static_cast<std::size_t>(chunk));
    // Each line's left running sum at each chunk's start, and for every line
    // the sum and the largest of the logarithms' magnitudes.
    std::vector<double> resume(nl * chunks, 0);
    std::vector<double> magLeft(2 * nl, 0), magRight(2 * nl, 0);  // sum and largest of |ln d|, each line
    if (chunks > 1)
      for (std::size_t i = 0; i < nl; ++i) {
        double sum = 0;
        for (std::int32_t c = 0; c < chunks; ++c) {
          const std::int32_t lo = 1 + c * chunk, hi = std::min(s_, (c + 1) * chunk), n = hi - lo + 1;
          resume[i * chunks + c] = sum;
          bestfit::ShiftedLogs(&yd_[lo], n, es[i], logs.data());
          sum += bestfit::SumOf(logs.data(), n);
        }
      }
    std::vector<double> largest(nl * nl, kMinusInf);
    std::vector<double> leftTop(nl), rightBottom(nl), suffix(nl, 0);
    std::vector<double> lefts(nl * chunk), rights(nl * chunk);
    const std::int32_t blocks = BlocksOf(chunk);
    std::vector<double> leftMaxima(nl * blocks), rightMaxima(nl * blocks);
    for (std::int32_t c = chunks - 1; c >= 0; --c) {
      const std::int32_t lo = 1 + c * chunk, hi = std::min(s_, (c + 1) * chunk), n = hi - lo + 1;
      for (std::size_t j = 0; j < nl; ++j) {
        double* const right = &rights[j * chunk];
        bestfit::ReflectedLogs(&yd_[lo], n, bs[j], right);
        bestfit::AddMagnitudes(right, n, &magRight[2 * j]);
        suffix[j] = ScreenedChunkParts(right, n, lo, true, suffix[j]);
        if (lo == 1) rightBottom[j] = right[0];
        BlockMaxima(right, n, &rightMaxima[j * blocks]);
      }
      for (std::size_t i = 0; i < nl; ++i) {
        double* const left = &lefts[i * chunk];
        bestfit::ShiftedLogs(&yd_[lo], n, es[i], left);
        bestfit::AddMagnitudes(left, n, &magLeft[2 * i]);
        ScreenedChunkParts(left, n, lo, false, resume[i * chunks + c]);
        if (hi == s_) leftTop[i] = left[n - 1];
        BlockMaxima(left, n, &leftMaxima[i * blocks]);
      }
      for (std::size_t i = 0; i < nl; ++i)
        for (std::size_t j = 0; j < nl; ++j) {
          double& L = largest[i * nl + j];
          L = LargestJoined(&lefts[i * chunk], &rights[j * chunk], n, &leftMaxima[i * blocks],
                            &rightMaxima[j * blocks], L);
        }
    }
    // A line's parts lie within PartSlack of those the library logarithm
    // gives.
    std::vector<double> slackLeft(nl), slackRight(nl), maxLeft(nl), maxRight(nl);
    for (std::size_t k = 0; k < nl; ++k) {
      maxLeft[k] = magLeft[2 * k + 1];
      maxRight[k] = magRight[2 * k + 1];
      slackLeft[k] = PartSlack(magLeft[2 * k], maxLeft[k]);
      slackRight[k] = PartSlack(magRight[2 * k], maxRight[k]);
    }
    const double s = s_;
    for (int i = 0; i < size; ++i)
      for (int j = 0; j < size; ++j) {
        if (i == 0 && j == 0) continue;
        const double a = i == 0 ? 0.0 : as[i - 1];
        const double b = j == 0 ? 1.0 : bs[j - 1];
        double L = 0, slackL = 0;
        if (i == 0) {
          L = rightBottom[j - 1];
          slackL = slackRight[j - 1];
        } else if (j == 0) {
          L = leftTop[i - 1];
          slackL = slackLeft[i - 1];
        } else {
          L = largest[(i - 1) * nl + (j - 1)];
          // The joining addition rounds in each version: each part is at
          // most twice s times its largest logarithm.
          slackL = slackLeft[i - 1] + slackRight[j - 1] +
                   8 * kUd * s * (maxLeft[i - 1] + maxRight[j - 1] + 1);
        }
        value[at(i, j)] = ModelValue(L, b - a);
        slack[at(i, j)] = ValueSlack(L, slackL, b - a, value[at(i, j)]);
      }
  }

  // A chunk of a screened grid line in place: p[k] holds ln d at r = lo + k
  // and becomes (base + the sum of the logarithms below r) - (r - 1) ln d_r,
  // or for the right parts (above) (base + the sum above r) - (s - r) ln d_r.
  // Returns base plus the sum of the chunk's logarithms.
  double ScreenedChunkParts(double* p, std::int32_t n, std::int32_t lo, bool above, double base) const {
    return bestfit::QuarterParts(p - 1, n, above, base, above ? s_ - (lo + n - 1) : lo - 1);
  }

  static constexpr double kUd = 0x1p-53;

  // A bound on the distance between a grid line's parts formed with the
  // screening logarithm and with the library's, from the sum and the largest
  // of the logarithms' magnitudes. Each logarithm lies within
  // (1.6 + |ln x|) ud (screening) and 2 ud |ln x| (library, below one ulp) of
  // ln x, so within delta = (2 + 3 M) ud of each other, M bounding every
  // |ln x|; a part sums at most s of them and subtracts at most s times one
  // (2 s delta in all); each version's running sum rounds by at most
  // gamma_s times the sum of magnitudes, its product and subtraction by at
  // most 3 ud s M.
  double PartSlack(double sumMagnitudes, double largest) const {
    const double s = s_;
    const double M = largest * (1 + 1e-9) + 1e-9;
    const double delta = (2 + 3 * M) * kUd;
    const double gamma = 1.01 * s * kUd;
    const double sum = sumMagnitudes + s * delta;
    return 2 * (2 * s * delta + 2 * gamma * sum + 8 * kUd * s * M);
  }

  // A bound on the distance between ModelValue(L) and ModelValue(L') for
  // |L - L'| <= slackL, both formed in double: the log-likelihood's slope in
  // L (1 for the triangular, n - 1 for the TSP, largest at the upper end) times
  // slackL, and the rounding of both evaluations. Infinite where the TSP's n
  // has no bound (L may reach 0).
  double ValueSlack(double L, double slackL, double width, double v) const {
    const double s = s_;
    if (!std::isfinite(L) || !std::isfinite(v)) return std::numeric_limits<double>::infinity();
    const double rest = std::fabs(s * std::log(width)) + std::fabs(v);
    double out = 0;
    if (tri_) {
      out = slackL + 8 * kUd * (s * 0.6931471805599453 + std::fabs(L) + slackL + rest);
    } else {
      const double upper = L + slackL, lower = L - slackL;
      if (!(upper < 0)) return std::numeric_limits<double>::infinity();
      const double nHigh = -s / upper, nLow = -s / lower;
      const double slope = std::max(0.0, nHigh - 1);
      const double logs = std::max(std::fabs(std::log(nHigh)), std::fabs(std::log(nLow)));
      out = slope * slackL + 8 * kUd * (s + s * logs + nHigh * (std::fabs(L) + slackL) + rest);
    }
    out = 2 * out + 1e-300;
    return std::isfinite(out) ? out : std::numeric_limits<double>::infinity();
  }

  // The grid's local maxima, best first, as many as the starts allowed.
  // Only the points marked `possible` can be maxima; every neighbour of one
  // that might beat it holds its value.
  std::vector<GridPoint> MaximaOf(int size, const std::vector<double>& grid, const std::vector<char>& possible) const {
    std::vector<GridPoint> maxima;
    for (int i = 0; i < size; ++i) {
      for (int j = 0; j < size; ++j) {
        if (!possible[static_cast<std::size_t>(i) * size + j]) continue;
        const double v = grid[static_cast<std::size_t>(i) * size + j];
        if (!std::isfinite(v)) continue;
        bool top = true;
        for (int di = -1; di <= 1 && top; ++di)
          for (int dj = -1; dj <= 1 && top; ++dj) {
            const int ii = i + di, jj = j + dj;
            if ((di == 0 && dj == 0) || ii < 0 || jj < 0 || ii >= size || jj >= size) continue;
            if (grid[static_cast<std::size_t>(ii) * size + jj] > v) top = false;
          }
        if (top) maxima.push_back({v, i, j});
      }
    }
    std::sort(maxima.begin(), maxima.end(), [](const GridPoint& p, const GridPoint& q) { return p.value > q.value; });
    const std::size_t starts = std::max<std::size_t>(kStarts, static_cast<std::size_t>(kStartBudget / s_));
    if (maxima.size() > starts) maxima.resize(starts);
    return maxima;
  }

  Trial TrialOf(const GridPoint& p) const {
    Trial t;
    t.side = p.i == 0 ? (p.j == 0 ? Side::Corner : Side::EdgeA) : (p.j == 0 ? Side::EdgeB : Side::Inside);
    t.u = p.i == 0 ? 0 : GridGap(p.i);
    t.v = p.j == 0 ? 0 : GridGap(p.j);
    return t;
  }

  // The mode index of the profile at an inside trial, from the screening sums.
  std::int32_t ModeAt(const Trial& t) const {
    std::vector<double> left, right;
    LeftParts(-std::exp(static_cast<double>(t.u)), left);
    RightParts(1.0 + std::exp(static_cast<double>(t.v)), right);
    std::int32_t best = 1;
    for (std::int32_t r = 2; r <= s_; ++r)
      if (left[r] + right[r] > left[best] + right[best]) best = r;
    return runStart_[best];
  }

  // ---- Newton steps with the mode held at y_r ----

  // The log-likelihood (unit scale) with the mode at y_r, and its first and
  // second derivatives in the log gaps (u, v). On EdgeA only v moves, on
  // EdgeB only u.
  struct Local {
    extended f = 0, gu = 0, gv = 0, huu = 0, huv = 0, hvv = 0;
    bool finite = false;
  };

  Local Evaluate(std::int32_t r, Side side, extended u, extended v) const {
    Local out;
    const bool moveA = side != Side::EdgeA;
    const bool moveB = side != Side::EdgeB;
    const extended ea = moveA ? std::exp(u) : 0;
    const extended eb = moveB ? std::exp(v) : 0;
    const extended a = -ea, b = 1 + eb;
    // Each term ln((y_i - a)/(y_r - a)) and its derivatives are formed from
    // y_i - y_r, so that nothing cancels when the bounds lie far out.
    // The divisions run a chunk at a time in a vector loop (the same
    // operations), the logarithms and the sums in order after them. A
    // positive argument is q (its logarithm), the others the log1p's
    // (-|diff| / dr).
    double L = 0, La = 0, Laa = 0, Lb = 0, Lbb = 0;
    const double yr = yd_[r];
    constexpr std::int32_t kChunk = 1024;
    double arg[kChunk], first[kChunk], second[kChunk];
    if (r > 1) {
      const double dr = static_cast<double>(yr - a);
      for (std::int32_t lo = 1; lo < r; lo += kChunk) {
        const std::int32_t n = std::min(kChunk, r - lo);
        // d = y_i - a, diff = y_i - y_r <= 0; first = -1/d + 1/dr,
        // second = -1/d^2 + 1/dr^2.
        bestfit::NewtonTerms(&yd_[lo], n, yr, static_cast<double>(a), dr, false, arg, first, second);
        for (std::int32_t k = 0; k < n; ++k) {
          L += arg[k] > 0 ? std::log(arg[k]) : std::log1p(arg[k]);
          La += first[k];
          Laa += second[k];
        }
      }
    }
    if (r < s_) {
      const double dr = static_cast<double>(b - yr);
      for (std::int32_t lo = r + 1; lo <= s_; lo += kChunk) {
        const std::int32_t n = std::min(kChunk, s_ - lo + 1);
        // d = b - y_i, diff = y_i - y_r >= 0; first = 1/d - 1/dr,
        // second = 1/d^2 - 1/dr^2.
        bestfit::NewtonTerms(&yd_[lo], n, yr, static_cast<double>(b), dr, true, arg, first, second);
        for (std::int32_t k = 0; k < n; ++k) {
          L += arg[k] > 0 ? std::log(arg[k]) : std::log1p(arg[k]);
          Lb += first[k];
          Lbb -= second[k];
        }
      }
    }
    if (!std::isfinite(L)) return out;
    const extended s = s_;
    extended h = 0, h1 = 0, h2 = 0;
    if (tri_) {
      h = s * std::log(extended(2)) + L;
      h1 = 1;
    } else if (L < 0 && -s / L > 1) {
      const extended n = -s / L;
      h = s * std::log(n) + (n - 1) * L;
      h1 = n - 1;
      h2 = s / (L * L);
    }
    const extended width = b - a;
    const extended c = s / (width * width);
    out.f = h - s * std::log(width);
    const extended Fa = h1 * La + s / width;
    const extended Fb = h1 * Lb - s / width;
    const extended Faa = h2 * La * La + h1 * Laa - c;
    const extended Fbb = h2 * Lb * Lb + h1 * Lbb - c;
    const extended Fab = h2 * La * Lb + c;
    // a = -e^u, b = 1 + e^v: da/du = a, db/dv = e^v.
    if (moveA) {
      out.gu = Fa * a;
      out.huu = Faa * a * a + Fa * a;
    }
    if (moveB) {
      out.gv = Fb * eb;
      out.hvv = Fbb * eb * eb + Fb * eb;
    }
    if (moveA && moveB) out.huv = Fab * a * eb;
    out.finite = std::isfinite(out.f) && std::isfinite(out.gu) && std::isfinite(out.gv) &&
                 std::isfinite(out.huu) && std::isfinite(out.hvv) && std::isfinite(out.huv);
    return out;
  }

  // Damped Newton ascent of the log-likelihood with the mode held at y_r.
  Trial Climb(std::int32_t r, Trial t) const {
    const bool moveA = t.side != Side::EdgeA;
    const bool moveB = t.side != Side::EdgeB;
    Local cur = Evaluate(r, t.side, t.u, t.v);
    if (!cur.finite) return t;
    for (int step = 0; step < kNewtonSteps; ++step) {
      // Direction: -(H - mu I)^-1 g with H - mu I negative definite.
      extended huu = moveA ? cur.huu : -1, hvv = moveB ? cur.hvv : -1, huv = cur.huv;
      const extended half = (huu + hvv) / 2;
      const extended top = half + std::sqrt((huu - hvv) * (huu - hvv) / 4 + huv * huv);
      const extended scale = std::fabs(huu) + std::fabs(hvv) + std::fabs(huv) + 1e-30L;
      if (top > -1e-12L * scale) {
        const extended mu = top + 1e-6L * scale + std::hypot(cur.gu, cur.gv);
        huu -= mu;
        hvv -= mu;
      }
      const extended det = huu * hvv - huv * huv;
      extended du = moveA ? -(hvv * cur.gu - huv * cur.gv) / det : 0;
      extended dv = moveB ? -(huu * cur.gv - huv * cur.gu) / det : 0;
      if (!std::isfinite(du) || !std::isfinite(dv)) break;
      // Converged when the step promises no gain above rounding.
      if ((cur.gu * du + cur.gv * dv) / 2 <= 1e-11L * (1 + std::fabs(cur.f))) break;
      const extended len = std::max(std::fabs(du), std::fabs(dv));
      if (len > 2) {
        du *= 2 / len;
        dv *= 2 / len;
      }
      bool moved = false;
      for (int half_step = 0; half_step < 30; ++half_step) {
        const extended nu = std::clamp(t.u + du, kGapFloor, kGapCap);
        const extended nv = std::clamp(t.v + dv, kGapFloor, kGapCap);
        const Local next = Evaluate(r, t.side, nu, nv);
        if (next.finite && next.f > cur.f) {
          const bool tiny = std::max(std::fabs(nu - t.u), std::fabs(nv - t.v)) < 1e-12L;
          t.u = nu;
          t.v = nv;
          cur = next;
          moved = !tiny;
          break;
        }
        du /= 2;
        dv /= 2;
      }
      if (!moved) break;
    }
    return t;
  }

  // From a start: Newton steps on the mode of the profile there, the mode
  // taken again at the point reached, until it stays; every point reached is
  // evaluated exactly and the best kept.
  void Polish(Trial t, std::int32_t r, Candidate& best) {
    if (t.side == Side::Corner) {
      if (!tri_) Keep(Exact(t), best);
      return;
    }
    for (int round = 0; round < kModeRounds; ++round) {
      if (t.side == Side::Inside && r == 1) t.side = Side::EdgeA;
      if (t.side == Side::Inside && r == lastRunStart_) t.side = Side::EdgeB;
      if (t.side == Side::EdgeA) r = 1;
      if (t.side == Side::EdgeB) r = s_;
      t = Climb(r, t);
      const Candidate c = Exact(t);
      Keep(c, best);
      if (!c.valid || t.side != Side::Inside || c.R == runStart_[r]) return;
      r = c.R;
    }
  }

  // Compass steps on the log gaps from a candidate, each point evaluated
  // exactly (m profiled afresh): catches what the Newton steps leave, such as
  // a step cut short at the floor of a gap or a change of mode on the way.
  // The step halves when no neighbour is better, down to 1e-9.
  void Compass(Candidate& best) {
    if (!best.valid || best.at.side == Side::Corner) return;
    const bool moveA = best.at.side != Side::EdgeA;
    const bool moveB = best.at.side != Side::EdgeB;
    extended step = 0.25L;
    // The axes and the diagonals: the TSP's ridges run diagonally in the gaps.
    constexpr int kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int evaluations = 0; evaluations < 600 && step > 1e-9L;) {
      bool moved = false;
      for (const auto& d : kDirections) {
        if ((d[0] != 0 && !moveA) || (d[1] != 0 && !moveB)) continue;
        Trial t = best.at;
        t.u = std::clamp(t.u + d[0] * step, kGapFloor, kGapCap);
        t.v = std::clamp(t.v + d[1] * step, kGapFloor, kGapCap);
        if (t.u == best.at.u && t.v == best.at.v) continue;
        const Candidate c = Exact(t);
        ++evaluations;
        if (c.valid && c.LogLik > best.LogLik) {
          best = c;
          moved = true;
          // Onwards in the same direction with growing steps while it pays.
          for (extended far = 2 * step; evaluations < 600; far *= 2) {
            Trial next = best.at;
            next.u = std::clamp(next.u + d[0] * far, kGapFloor, kGapCap);
            next.v = std::clamp(next.v + d[1] * far, kGapFloor, kGapCap);
            const Candidate e = Exact(next);
            ++evaluations;
            if (!e.valid || !(e.LogLik > best.LogLik)) break;
            best = e;
          }
          break;
        }
      }
      if (!moved) step /= 2;
    }
  }

  // With p[i] = ln d_i, i = 1..n, makes p[i] the screening part at i: the
  // running sum of the logarithms below i (above: over those above i) minus
  // (i - 1) ln d_i (above: (n - i) ln d_i). The running sums run in four
  // independent chains over the quarters of 1..n, joined at the end (the
  // quarters counted from n downwards for the sums above).
  static void FinishParts(double* p, std::int32_t n, bool above) { bestfit::QuarterParts(p, n, above); }

  // The screening parts for one bound (left: e^u, else e^v), from the cache
  // when a recent trial had the same bound: the compass steps return to the
  // same few values of each bound again and again.
  const double* PartsFor(bool left, double e) {
    std::vector<ScreenParts>& cache = left ? leftParts_ : rightParts_;
    ++clock_;
    for (ScreenParts& slot : cache)
      if (slot.key == e) {
        slot.used = clock_;
        return slot.part.data();
      }
    ScreenParts& slot = *std::min_element(cache.begin(), cache.end(), [](const ScreenParts& x, const ScreenParts& y) {
      return x.used < y.used;
    });
    slot.part.resize(static_cast<std::size_t>(s_) + 1);
    double* const out = slot.part.data();
    const double* const y = left ? yd_.data() : ycd_.data();
    // Every distance lies in [e^kGapFloor, 2 + e^kGapCap]: the screening
    // logarithm applies.
    bestfit::ShiftedLogs(y + 1, s_, e, out + 1);
    FinishParts(out, s_, !left);
    slot.key = e;
    slot.used = clock_;
    return out;
  }

  // The profile at a trial formed in double precision, on the data's scale
  // as Exact gives it; -infinity where Exact would find no valid fit. The
  // distances y_i - a and b - y_i are formed from nonnegative parts, so
  // they keep their relative accuracy however close a bound lies.
  double ScreenAt(const Trial& t) {
    extended A = 0, B = 0;
    try {
      A = LowerOf(t);
      B = UpperOf(t);
    } catch (const ArithmeticFault&) {
      return kMinusInf;
    }
    if (t.side == Side::Inside && (!(A < x1_) || !(B > xs_))) return kMinusInf;
    if (t.side == Side::EdgeA && !(B > xs_)) return kMinusInf;
    if (t.side == Side::EdgeB && !(A < x1_)) return kMinusInf;
    const bool edgeA = t.side == Side::EdgeA;
    const bool edgeB = t.side == Side::EdgeB;
    const double ea = edgeA ? 0.0 : std::exp(static_cast<double>(t.u));
    const double eb = edgeB ? 0.0 : std::exp(static_cast<double>(t.v));
    // left[r] = sum_{i<r} ln(d_i) - (r - 1) ln(d_r), d_i = y_i + e^u, and
    // right[r] = sum_{i>r} ln(e_i) - (s - r) ln(e_r), e_i = (1 - y_i) + e^v.
    const double* const left = edgeA ? nullptr : PartsFor(true, ea);
    const double* const right = edgeB ? nullptr : PartsFor(false, eb);
    double L = kMinusInf;
    if (edgeA) {
      L = right[1];  // the mode at a = X(1)
    } else if (edgeB) {
      L = left[s_];
    } else {
      L = bestfit::LargestSum(left + 1, right + 1, s_);
    }
    if (!std::isfinite(L)) return kMinusInf;
    const double value = ModelValue(L, 1.0 + ea + eb) - s_ * std::log(static_cast<double>(w_));
    return std::isfinite(value) ? value : kMinusInf;
  }

  // The compass steps of Compass on the profile formed in double precision,
  // down to kScreenedFloor; the point they end at is evaluated exactly and
  // kept when it beats the candidate they started from.
  void ScreenedCompass(Candidate& best, extended step) {
    if (!best.valid || best.at.side == Side::Corner) return;
    const bool moveA = best.at.side != Side::EdgeA;
    const bool moveB = best.at.side != Side::EdgeB;
    constexpr int kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    Trial at = best.at;
    double value = ScreenAt(at);
    if (!std::isfinite(value)) return;
    bool movedAtAll = false;
    for (int evaluations = 0; evaluations < 600 && step > kScreenedFloor;) {
      bool moved = false;
      for (const auto& d : kDirections) {
        if ((d[0] != 0 && !moveA) || (d[1] != 0 && !moveB)) continue;
        Trial t = at;
        t.u = std::clamp(t.u + d[0] * step, kGapFloor, kGapCap);
        t.v = std::clamp(t.v + d[1] * step, kGapFloor, kGapCap);
        if (t.u == at.u && t.v == at.v) continue;
        const double c = ScreenAt(t);
        ++evaluations;
        if (c > value) {
          at = t;
          value = c;
          moved = true;
          for (extended far = 2 * step; evaluations < 600; far *= 2) {
            Trial next = at;
            next.u = std::clamp(next.u + d[0] * far, kGapFloor, kGapCap);
            next.v = std::clamp(next.v + d[1] * far, kGapFloor, kGapCap);
            const double e = ScreenAt(next);
            ++evaluations;
            if (!(e > value)) break;
            at = next;
            value = e;
          }
          break;
        }
      }
      movedAtAll = movedAtAll || moved;
      if (!moved) step /= 2;
    }
    if (movedAtAll) Keep(Exact(at), best);
  }

  std::int32_t size() const { return s_; }

  static void Keep(const Candidate& c, Candidate& best) {
    if (c.valid && (!best.valid || c.LogLik > best.LogLik)) best = c;
  }

  Trial TrialAt(extended a, extended b) const {
    Trial t;
    t.u = std::clamp(std::log((x1_ - a) / w_), kGapFloor, kGapCap);
    t.v = std::clamp(std::log((b - xs_) / w_), kGapFloor, kGapCap);
    return t;
  }

  // The index of the sample value nearest to m (first of its run).
  std::int32_t IndexNear(extended m) const {
    const extended ym = (m - x1_) / w_;
    // The first i with Y(i) >= ym (s + 1 when none), by bisection.
    std::int32_t k = 1, end = s_ + 1;
    while (k < end) {
      const std::int32_t mid = k + (end - k) / 2;
      if (Y(mid) < ym) {
        k = mid + 1;
      } else {
        end = mid;
      }
    }
    if (k > s_) k = s_;
    if (k > 1 && std::fabs(Y(k - 1) - ym) <= std::fabs(Y(k) - ym)) k = k - 1;
    return runStart_[k];
  }

  // The two-sided exponential that the TSP tends to as a -> -inf, b -> inf
  // and n grows: with mode x_r, left and right sums of distances S1, S2, its
  // log-likelihood is -s - s ln((sqrt S1 + sqrt S2)^2 / s), best over r.
  void TwoSidedExponential(BestFit& fit) const {
    std::vector<extended> prefix(static_cast<std::size_t>(s_) + 1, 0);
    for (std::int32_t i = 1; i <= s_; ++i) prefix[i] = prefix[i - 1] + Y(i);
    const extended s = s_;
    const extended lnW = std::log(w_);
    // ll falls as root grows: a root above the best one's by more than the
    // logarithm's rounding could undo gives a smaller ll, so its logarithm
    // is not formed.
    constexpr extended kRootMargin = 1 + 0x1p-40L;
    extended bestRoot = 0;
    bool have = false;
    for (std::int32_t r = 1; r <= s_; ++r) {
      if (runStart_[r] != r) continue;
      const extended y = Y(r);
      const extended S1 = std::max<extended>(0, (r - 1) * y - prefix[r - 1]);
      const extended S2 = std::max<extended>(0, (prefix[s_] - prefix[r]) - (s - r) * y);
      const extended root = std::sqrt(S1) + std::sqrt(S2);
      if (have && root > bestRoot * kRootMargin) continue;
      const extended ll = -s - s * std::log(root * root / s) - s * lnW;
      if (!have || ll > fit.LimitLogLik) {
        have = true;
        bestRoot = root;
        fit.LimitLogLik = ll;
        fit.LimitMode = x1_ + w_ * y;
        fit.LimitLeft = w_ * std::sqrt(S1) * root / s;
        fit.LimitRight = w_ * std::sqrt(S2) * root / s;
      }
    }
  }

  // The top of the search's bracket for b at its a (UpperBoundLimit), and the
  // slope in b of the log-likelihood with the mode held there.
  void Bracket(const SearchAnswer& search, BestFit& fit) {
    try {
      g_.ParamA = x1_ - w_;
      g_.ParamB = xs_ + w_;
      g_.StandardiseSample();
      const extended unit = Checked(g_.ParamB - g_.ParamA);
      const extended aUnit = Div(Checked(search.A - g_.ParamA), unit);
      const extended top = Checked(g_.ParamA + Checked(unit * g_.UpperBoundLimit(1, s_, aUnit)));
      fit.BracketTop = top;
      const extended room = top - xs_;
      if (!(room > 0) || (top - search.B) > 1e-3L * room) return;
      const Trial t = TrialAt(search.A, search.B);
      const std::int32_t r = IndexNear(search.M);
      const Local at = Evaluate(r, Side::Inside, t.u, t.v);
      fit.BracketLimited = at.finite && at.gv > 0;
    } catch (const ArithmeticFault&) {
      fit.BracketLimited = false;
    }
  }

  // The TSP nearest the two-sided exponential that the search reaches: the
  // wider side's gap at the cap, n and the other gap in the limit's ratio.
  Trial TowardsLimit(const BestFit& fit) const {
    Trial t;
    const extended left = fit.LimitLeft, right = fit.LimitRight;
    const extended reach = w_ * std::exp(kGapCap);
    const extended n = reach / std::max(left, right);
    const extended gapA = std::max<extended>(0, n * left - (fit.LimitMode - x1_));
    const extended gapB = std::max<extended>(0, n * right - (xs_ - fit.LimitMode));
    t.side = gapA > 0 ? (gapB > 0 ? Side::Inside : Side::EdgeB) : Side::EdgeA;
    if (gapA > 0) t.u = std::clamp(std::log(gapA / w_), kGapFloor, kGapCap);
    if (gapB > 0) t.v = std::clamp(std::log(gapB / w_), kGapFloor, kGapCap);
    return t;
  }

  bool AtCap(const Trial& t) const {
    const extended edge = kGapCap - 1e-9L;
    return (t.side != Side::EdgeA && t.side != Side::Corner && t.u >= edge) ||
           (t.side != Side::EdgeB && t.side != Side::Corner && t.v >= edge);
  }

  std::int32_t lastRunStart() const { return lastRunStart_; }

 private:
  FitWorkspace& ws_;
  Engine& g_;
  bool tri_;
  std::int32_t s_ = 0;
  extended x1_ = 0, xs_ = 0, w_ = 0;
  std::vector<double> yd_;           // Y(i) in double, for screening
  std::vector<double> ycd_;          // (X(s) - x_i) / w in double: 1 - y_i without cancellation
  // ScreenAt's parts for the last few values of each bound.
  struct ScreenParts {
    double key = -1;  // e^u or e^v (never -1)
    std::uint64_t used = 0;
    std::vector<double> part;
  };
  std::vector<ScreenParts> leftParts_, rightParts_;
  std::uint64_t clock_ = 0;
  std::vector<std::int32_t> runStart_;  // first index of the run of equal values holding i
  std::int32_t lastRunStart_ = 1;
  std::int32_t evaluations_ = 0;
  static constexpr std::size_t kExactKept = 64;
  std::vector<Candidate> exactKept_;  // the last trials Exact evaluated
};

// Trims trailing zeros of a fixed-notation text (keeps one decimal).
std::string Plain(extended value) {
  std::string t = FormatFixed(value, 0, 8);
  const auto dot = t.find('.');
  if (dot == std::string::npos || t.find_first_of("eE") != std::string::npos) return t;
  while (t.size() > dot + 2 && t.back() == '0') t.pop_back();
  return t;
}

}  // namespace

SearchAnswer AnswerOf(const EstimateResults& results) {
  SearchAnswer answer;
  answer.A = results.Fit.A;
  answer.B = results.Fit.B;
  answer.M = results.Fit.M;
  answer.N = results.Fit.N1;
  answer.LogLik = results.LogLik;
  return answer;
}

BestFit FindBestFit(FitWorkspace& workspace, bool triangular, const SearchAnswer& search) {
  return FindBestFit(workspace, triangular, &search);
}

BestFit FindBestFit(FitWorkspace& workspace, bool triangular, const SearchAnswer* searchOrNull) {
  // Without the search's answer (it faulted, or none was run) the search
  // starts from the grid alone and is compared with nothing.
  SearchAnswer none;
  none.LogLik = -std::numeric_limits<extended>::infinity();
  const bool haveSearch = searchOrNull != nullptr;
  const SearchAnswer& search = haveSearch ? *searchOrNull : none;
  Searcher searcher(workspace, triangular);
  BestFit fit;
  fit.Triangular = triangular;
  fit.SearchLogLik = search.LogLik;
  fit.SearchN = search.N;
  fit.SearchB = search.B;
  fit.SearchNBelowOne = haveSearch && !triangular && search.N < 1;

  // The search's own answer first, unless it lies where the n >= 1 profile
  // does not go; then the profile at its bounds.
  Candidate best;
  const Trial own = haveSearch ? searcher.TrialAt(search.A, search.B) : Trial{};
  if (!haveSearch) {
    // nothing to start from but the grid
  } else if (!fit.SearchNBelowOne) {
    best.valid = true;
    best.A = search.A;
    best.M = search.M;
    best.B = search.B;
    best.N = search.N;
    best.LogLik = search.LogLik;
    best.at = own;
  } else {
    Searcher::Keep(searcher.Exact(own), best);
  }
  if (haveSearch) searcher.Polish(own, searcher.IndexNear(search.M), best);
  const auto maxima = searcher.ScreenGrid();
  for (const auto& p : maxima) {
    const Trial t = searcher.TrialOf(p);
    searcher.Polish(t, t.side == Side::Inside ? searcher.ModeAt(t) : 1, best);
  }
  if (!triangular) searcher.Polish(Trial{Side::Corner, 0, 0}, 1, best);
  // Compass steps, Newton steps from where they end, compass steps again.
  // On larger samples the compass compares screened values; its second run
  // starts from finer steps, the coarse ones having been taken, and only
  // when the Newton steps moved the answer.
  const bool exactCompass = searcher.size() <= kExactCompassSamples;
  if (exactCompass) {
    searcher.Compass(best);
  } else {
    searcher.ScreenedCompass(best, 0.25L);
  }
  const extended beforeNewton = best.LogLik;
  if (best.valid && best.at.side != Side::Corner) searcher.Polish(best.at, best.R, best);
  if (exactCompass) {
    searcher.Compass(best);
  } else if (best.LogLik != beforeNewton) {
    searcher.ScreenedCompass(best, 0x1p-6L);
  }

  if (!triangular) {
    // Where the likelihood rises towards the two-sided exponential, the fit
    // closest to it within the search's reach.
    searcher.TwoSidedExponential(fit);
    if (fit.LimitLogLik > best.LogLik - kBetterFitMargin) Searcher::Keep(searcher.Exact(searcher.TowardsLimit(fit)), best);
    fit.NoFiniteMaximum = fit.LimitLogLik >= best.LogLik || searcher.AtCap(best.at);
  }
  fit.A = best.A;
  fit.M = best.M;
  fit.B = best.B;
  fit.N = best.N;
  fit.LogLik = best.LogLik;
  fit.Fit = triangular ? TriangularFit(fit.A, fit.M, fit.B) : TSPFit(fit.A, fit.M, fit.B, fit.N);
  fit.Evaluations = searcher.evaluations();
  fit.Better = haveSearch && (fit.SearchNBelowOne || fit.LogLik > search.LogLik + kBetterFitMargin);

  if (haveSearch) searcher.Bracket(search, fit);
  return fit;
}

BestFit FindBestFit(const SampleStore& store, bool triangular, const SearchAnswer& search) {
  auto workspace = std::make_unique<FitWorkspace>();
  workspace->Store.X = store.X;
  workspace->Store.DataCount = store.DataCount;
  return FindBestFit(*workspace, triangular, search);
}

std::optional<BestFit> BestFitOfEstimate(const SampleStore& store, ModelChoice model,
                                         const EstimateResults& results) {
  if (!BoundsEstimated(model) || !results.BoundsEstimated) return std::nullopt;
  try {
    return FindBestFit(store, IsTriangular(results.Model), AnswerOf(results));
  } catch (const ArithmeticFault&) {
    return std::nullopt;
  } catch (const SampleRefusal&) {
    return std::nullopt;
  }
}

BestFitFields FieldsOf(const BestFit& fit) {
  BestFitFields f;
  const auto put = [&](int field, extended value) {
    f.Values[field] = value;
    f.Texts[field] = FormatFixed(value, 10, 8);
  };
  put(kFieldA, fit.A);
  put(kFieldM, fit.M);
  put(kFieldB, fit.B);
  put(kFieldN1, fit.N);
  put(kFieldN3, fit.N);
  put(kFieldLogLik, fit.LogLik);
  put(kFieldLik, std::exp(fit.LogLik));
  // The text holds a likelihood beyond the range of extended too.
  f.Texts[kFieldLik] = FormatFixedExp(fit.LogLik, 10, 8);
  return f;
}

std::string BetterFitLine(const BestFit& fit) {
  if (!fit.Better) return {};
  std::string line = "A better fit exists: log-likelihood " + Plain(fit.LogLik) + " at a = " + Plain(fit.A) +
                     ", m = " + Plain(fit.M) + ", b = " + Plain(fit.B);
  if (!fit.Triangular) line += ", n = " + Plain(fit.N);
  return line;
}

std::vector<std::string> DegenerateNotices(const BestFit& fit) {
  std::vector<std::string> lines;
  if (fit.SearchNBelowOne) {
    lines.push_back("The estimate has n = " + Plain(fit.SearchN) +
                    " < 1: there the likelihood has no maximum (it grows without bound as a bound "
                    "approaches a data value), so the estimate has no statistical meaning; the best "
                    "fit with n >= 1 is offered instead");
  }
  if (fit.NoFiniteMaximum) {
    lines.push_back("The likelihood has no finite maximum: it keeps rising as the bounds widen and n grows, "
                    "towards a two-sided exponential (mode " + Plain(fit.LimitMode) + ", scales " +
                    Plain(fit.LimitLeft) + " left and " + Plain(fit.LimitRight) +
                    " right) with log-likelihood " + Plain(fit.LimitLogLik));
  }
  if (fit.BracketLimited) {
    lines.push_back("The estimate of b = " + Plain(fit.SearchB) +
                    " sits at the top of the search's bracket for b, just above X(s): the bracket limited "
                    "it, and the likelihood still rises beyond");
  }
  return lines;
}

std::vector<std::string> BestFitNotices(const BestFit& fit) {
  std::vector<std::string> lines;
  if (fit.Better) lines.push_back(BetterFitLine(fit));
  for (auto& line : DegenerateNotices(fit)) lines.push_back(std::move(line));
  return lines;
}

}  // namespace ostrevy
