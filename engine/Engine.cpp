#include "engine/Engine.h"

#include <cmath>
#include <stdexcept>

namespace ostrevy {

void Engine::FormCreate() {
  SampleSize = 10;
  ParamA = 0.0L;
  ParamB = 1.0L;
  ParamM = 0.5L;
  ParamN = 2.0L;
}

const SampleStore& Engine::Store() const {
  if (store_ == nullptr) throw std::logic_error("Engine is not connected to a sample store");
  return *store_;
}

void Engine::StandardiseSample() {
  const SampleStore& store = Store();
  // Every slot is standardised, whatever the sample size; a fault (b = a)
  // ends here before SampleSize changes. The plain loop forms the same
  // quotients without a test per slot; only when one of them is not finite
  // (or w is 0) does the checked loop run again to raise the first slot's
  // fault, so results and faults are those of the checked loop alone.
  const extended w = ParamB - ParamA;
  // With w finite and not 0, a quotient is finite exactly when no step faults.
  bool finite = w != 0 && std::isfinite(w);
  const std::int32_t slots = static_cast<std::int32_t>(store.X.size()) - 1;
  if (Z.size() != store.X.size()) Z.resize(store.X.size());
  for (std::int32_t i = 1; i <= slots; ++i) {
    Z[i] = (store.X[i] - ParamA) / w;
    finite &= std::isfinite(Z[i]);
  }
  if (!finite) {
    for (std::int32_t i = 1; i <= slots; ++i) {
      const extended d = Checked(store.X[i] - ParamA);
      const extended wi = Checked(ParamB - ParamA);
      Z[i] = Div(d, wi);
    }
  }
  SampleSize = store.DataCount;
}

void Engine::LoadStandardised(const std::vector<extended>& z) {
  if (z.size() + 1 > Z.size()) Z.resize(z.size() + 1);
  for (std::size_t i = 0; i < z.size(); ++i) Z[i + 1] = z[i];
  SampleSize = static_cast<std::int32_t>(z.size());
}

}  // namespace ostrevy
