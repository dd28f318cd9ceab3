/*
 * Loads eight networks, scales their parameters, runs each on the same features as one item of the
 * worker pool and averages their outputs. Workers share the input pointer and thread count and
 * write to separate output slots, so these members are set before the pool starts and cleared
 * after it ends.
 */
#include "engine/beats/BiBeatNetEnsemble.h"

#include <atomic>

#include "engine/workers/RunMultithread.h"
#include "engine/nn/Sum.h"

namespace {
void Scale(std::vector<float>& values, float factor) {
  for (float& x : values) x *= factor;
}
void Scale(std::vector<std::vector<float>>& rows, float factor) {
  for (auto& row : rows) Scale(row, factor);
}
}  // namespace

BiBeatNetEnsemble::BiBeatNetEnsemble(const BeatNetMemberLoaders& loaders) : loaders_(loaders) {}

BiBeatNetEnsemble::~BiBeatNetEnsemble() = default;

// Scales in place, so it must run exactly once per load: a second call on the same member would
// apply the factor twice.
void BiBeatNetEnsemble::PrepareMemberWeights(BeatNetMember& member) const {
  const float factor = loaders_.scale;
  for (BiLSTM* layer : member.BiLstmLayers())
    for (LstmDirection* direction : {&layer->forward_, &layer->backward_})
      for (LstmGate* gate : {&direction->cell_gate, &direction->input_gate, &direction->forget_gate,
                             &direction->output_gate}) {
        Scale(gate->bias, factor);
        Scale(gate->recurrent_weights, factor);
        Scale(gate->input_weights, factor);
        Scale(gate->peephole, factor);
      }
  for (LinearLayer* layer : member.OutputLayers()) {
    Scale(layer->weights_, factor);
    Scale(layer->bias_, factor);
  }
}

Tensor BiBeatNetEnsemble::Run(const Tensor& features, int threads) {
  // Clearing first makes every member default-constructed again, so the loaders never meet
  // parameters that were already scaled.
  members_.clear();
  members_.resize(kMembers);
  for (int i = 0; i < kMembers; ++i) loaders_.loaders[i](members_[i]);
  for (BeatNetMember& member : members_) PrepareMemberWeights(member);
  // All slots exist before the workers start, so each one assigns its own element and the vector
  // never grows meanwhile.
  outputs_.assign(kMembers, Tensor({1, 1, 1}));
  input_ = &features;
  thread_count_ = threads;

  std::atomic<bool> out_of_memory{false};
  {
    RunMultithread pool(kMembers, threads,
                        [this](int member, int) { outputs_[member] = members_[member].Forward(*input_, thread_count_); });
    connect(&pool, &RunMultithread::ProgressUpdate, this, &BiBeatNetEnsemble::ProgressUpdate, Qt::DirectConnection);
    connect(&pool, &RunMultithread::OutOfMemory, this, &BiBeatNetEnsemble::OutOfMemory, Qt::DirectConnection);
    // The connection above only passes the signal on; this one tells Run itself. It must be
    // direct, so that the flag is set by the time the pool returns.
    connect(&pool, &RunMultithread::OutOfMemory, this, [&out_of_memory] { out_of_memory = true; },
            Qt::DirectConnection);
    pool.Run();
  }

  Tensor result({1, 0, 3});
  if (!out_of_memory) {
    std::vector<Tensor*> inputs;
    for (Tensor& output : outputs_) inputs.push_back(&output);
    result = Sum(0).Run(inputs, threads);
    // 0.125 is 1 / kMembers and has to change with it. Eight outputs of 0.4 sum to 3.2 and average
    // to 0.4 again.
    for (auto& row : result.data[0])
      for (float& x : row) x *= 0.125f;
  }
  members_.clear();
  outputs_.clear();
  // The features belong to the caller, so the pointer must not outlast the call.
  input_ = nullptr;
  return result;
}
