// The generated program written as the wizard writes it (write_palette_file):
// each line into the channel's 512-byte buffer, the buffer's blocks handed
// to a host that only counts them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/run_services.h"
#include "files/channel.h"
#include "runtime/run_state.h"
#include "wizard/dialogue.h"

namespace {

using namespace teinvox;

// A host with one empty working directory whose files take every byte.
class CountingFiles final : public HostFiles {
 public:
  std::size_t written = 0;
  OpenResult open_existing(const std::string&) override { return {-1, HostRefusal::kNotFound}; }
  OpenResult create_new(const std::string&) override { return {3, HostRefusal::kNone}; }
  HostRefusal close(FileHandle) override { return HostRefusal::kNone; }
  WriteResult write(FileHandle, const std::uint8_t*, std::size_t n) override {
    written += n;
    return {n, HostRefusal::kNone};
  }
  HostRefusal cut_here(FileHandle) override { return HostRefusal::kNone; }
  HandleKind kind_of(FileHandle) override { return HandleKind::kDisk; }
  HostRefusal set_raw(FileHandle) override { return HostRefusal::kNone; }
  std::optional<std::string> current_directory() override { return "/bench"; }
  HostRefusal list_directory(const std::string&, std::vector<std::string>& names) override {
    names.clear();
    return HostRefusal::kNone;
  }
};

// The colours of the batch benchmark's answers (bench/batch.sh).
std::vector<std::int16_t> colours_254() {
  std::vector<std::int16_t> list{0};
  for (int k = 1; k <= 254; ++k) list.push_back(static_cast<std::int16_t>(k % 7 + 1));
  return list;
}

// The reopen after the creation finds the file this time.
class CreatedFiles final : public HostFiles {
 public:
  CountingFiles inner;
  bool created = false;
  OpenResult open_existing(const std::string& p) override {
    if (created) return {3, HostRefusal::kNone};
    return inner.open_existing(p);
  }
  OpenResult create_new(const std::string& p) override {
    created = true;
    return inner.create_new(p);
  }
  HostRefusal close(FileHandle h) override { return inner.close(h); }
  WriteResult write(FileHandle h, const std::uint8_t* b, std::size_t n) override { return inner.write(h, b, n); }
  HostRefusal cut_here(FileHandle h) override { return inner.cut_here(h); }
  HandleKind kind_of(FileHandle h) override { return inner.kind_of(h); }
  HostRefusal set_raw(FileHandle h) override { return inner.set_raw(h); }
  std::optional<std::string> current_directory() override { return inner.current_directory(); }
  HostRefusal list_directory(const std::string& d, std::vector<std::string>& n) override {
    return inner.list_directory(d, n);
  }
};

void BM_GenerateThroughTheChannel254(benchmark::State& state) {
  const auto list = colours_254();
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Runtime rt;
    CreatedFiles files;
    RunServices services(rt, files);
    state.ResumeTiming();
    write_palette_file(services.con, services.fs, "bench.bas", 254, list);
    bytes = files.inner.written;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GenerateThroughTheChannel254);
// A fixed number of runs, for an instruction count under callgrind
// (bench/batch.sh divides by the runs and the bytes).
BENCHMARK(BM_GenerateThroughTheChannel254)->Name("GenerateThroughTheChannel254/callgrind")->Iterations(10);

}  // namespace
