// Cost of one store read and of one durable write (what every coin credit pays).
// The store lives in a fresh folder under RB_BENCH_DIR, else the working directory, so
// the flush hits a real disk rather than a RAM-backed /tmp.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

class BenchStore {
public:
    BenchStore() {
        const char* base = std::getenv("RB_BENCH_DIR");
        std::string tmpl = (fs::path(base && *base ? base : ".") / "rb-store-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        store_ = rb::SqliteStore::open((dir_ / rb::kStoreFileName).string(), nullptr);
        // A store of a played game: a few dozen keys.
        for (int i = 0; store_ && i < 40; ++i) store_->setInt("vehicle" + std::to_string(i), i & 1);
        if (store_) {
            store_->setInt("cash", 1000);
            store_->flush();
        }
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    rb::SqliteStore* get() { return store_.get(); }

private:
    fs::path dir_;
    std::unique_ptr<rb::SqliteStore> store_;
};

void BM_ReadInt(benchmark::State& state) {
    BenchStore s;
    if (!s.get()) return state.SkipWithError("cannot open store");
    for (auto _ : state) benchmark::DoNotOptimize(s.get()->getInt("cash", 0));
}
BENCHMARK(BM_ReadInt);

void BM_WriteIntUnflushed(benchmark::State& state) {
    BenchStore s;
    if (!s.get()) return state.SkipWithError("cannot open store");
    int v = 0;
    for (auto _ : state) s.get()->setInt("control", ++v);
}
BENCHMARK(BM_WriteIntUnflushed);

void BM_WriteIntFlushed(benchmark::State& state) {
    BenchStore s;
    if (!s.get()) return state.SkipWithError("cannot open store");
    int v = 0;
    for (auto _ : state) {
        s.get()->setInt("cash", ++v);
        s.get()->flush();
    }
}
BENCHMARK(BM_WriteIntFlushed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
