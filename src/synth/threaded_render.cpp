// A piece rendered on several threads: cut into spans of blocks that workers sum side by side,
// each span's floor drawn from the generator jumped to the span's first draw, the spans handed on
// in order as they are finished.
#include "synth/threaded_render.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// A span is worth a thread's hand-over many times over, and spans in flight stay a few MiB.
constexpr std::size_t SpanBlocks = 16;
constexpr std::uint64_t SpanSamples = SpanBlocks * BlockSamples;
constexpr int SpansInFlightPerThread = 2;

// One span of frames: the tones that sound in it and the floor's draws for each channel, made
// ready by the dispatcher; the samples and the saturated counts block by block, made by a worker.
struct Span {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::vector<ChannelCursor> cursors;  // by channel: the span's tones by onset, its own noise
    std::vector<NoiseStream> noise;      // by channel, at the span's first draw
    std::vector<std::int16_t> samples;   // channel c's from c × SpanSamples
    std::vector<std::array<std::uint64_t, SpanBlocks>> clipped;  // by channel and block
    bool done = false;
    bool outOfMemory = false;  // a tone's setup found no room
};

// Where the dispatcher stands in one channel: the tones still sounding at the next span's start
// and the first not yet begun, and the generator at the next span's first draw.
struct ChannelDispatch {
    const ChannelCursor* channel = nullptr;
    std::vector<ToneIndex> sounding;  // by onset
    std::size_t next = 0;
    FeedbackGenerator draws{};
};

// The span's tones for each channel: those still sounding at its start, then those beginning in
// it, all by onset as the sequential cursor takes them; room made for the ones it adds.
void prepareSpan(Span& span, std::uint64_t start, std::uint64_t end, std::vector<ChannelDispatch>& dispatch,
                 const FeedbackJump& spanJump) {
    span.start = start;
    span.end = end;
    span.done = false;
    span.outOfMemory = false;
    for (std::size_t c = 0; c < dispatch.size(); ++c) {
        ChannelDispatch& at = dispatch[c];
        const PlacedTone* tones = at.channel->tones;
        std::erase_if(at.sounding, [tones, start](ToneIndex tone) { return soundingEnd(tones[tone]) <= start; });
        const std::vector<ToneIndex>& waiting = at.channel->waiting;
        const std::size_t first = at.next;
        while (at.next < waiting.size() && tones[waiting[at.next]].offset < end) ++at.next;
        ChannelCursor& cursor = span.cursors[c];
        cursor.waiting.assign(at.sounding.begin(), at.sounding.end());
        cursor.waiting.insert(cursor.waiting.end(), waiting.begin() + static_cast<std::ptrdiff_t>(first),
                              waiting.begin() + static_cast<std::ptrdiff_t>(at.next));
        at.sounding.insert(at.sounding.end(), waiting.begin() + static_cast<std::ptrdiff_t>(first),
                           waiting.begin() + static_cast<std::ptrdiff_t>(at.next));
        cursor.sounding.clear();
        cursor.sounding.reserve(cursor.waiting.size());
        cursor.next = 0;
        cursor.clipped = 0;
        cursor.wideSums = at.channel->wideSums;
        cursor.vectors = at.channel->vectors;
        cursor.tones = tones;
        cursor.shared = at.channel->shared;
        span.noise[c].generator = at.draws;
        cursor.noise = &span.noise[c];
        at.draws = jumpFeedback(at.draws, spanJump);
    }
}

// Allocates only each tone of partials' setup as it begins to sound: every vector it grows has its
// room already.
void renderSpan(const FloorTable& floor, Span& span) {
    for (std::size_t c = 0; c < span.cursors.size(); ++c) {
        ChannelCursor& cursor = span.cursors[c];
        std::int16_t* out = span.samples.data() + c * SpanSamples;
        std::size_t block = 0;
        for (std::uint64_t start = span.start; start < span.end; start += BlockSamples, ++block) {
            const std::uint64_t before = cursor.clipped;
            sumBlock(floor, cursor, start, std::min<std::uint64_t>(start + BlockSamples, span.end),
                     out + (start - span.start));
            span.clipped[c][block] = cursor.clipped - before;
        }
    }
}

// The spans waiting for a worker, and the workers, stopped and joined on every way out.
struct Workers {
    const FloorTable& floor;
    std::mutex lock;
    std::condition_variable ready;     // a span is queued, or the workers are to stop
    std::condition_variable finished;  // a span is done
    std::deque<Span*> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    explicit Workers(const FloorTable& table) : floor(table) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() {
        {
            const std::lock_guard<std::mutex> held(lock);
            stopping = true;
        }
        ready.notify_all();
        for (std::thread& thread : threads) thread.join();
    }
};

void work(Workers& workers) {
    for (;;) {
        Span* span = nullptr;
        {
            std::unique_lock<std::mutex> held(workers.lock);
            workers.ready.wait(held, [&workers] { return workers.stopping || !workers.queue.empty(); });
            if (workers.stopping) return;
            span = workers.queue.front();
            workers.queue.pop_front();
        }
        bool outOfMemory = false;
        try {
            renderSpan(workers.floor, *span);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        {
            const std::lock_guard<std::mutex> held(workers.lock);
            span->outOfMemory = outOfMemory;
            span->done = true;
        }
        workers.finished.notify_all();
    }
}

// As many workers as can be started, up to count.
void startWorkers(Workers& workers, int count) {
    workers.threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        try {
            workers.threads.emplace_back(work, std::ref(workers));
        } catch (const std::system_error&) {
            break;  // the threads started so far do the work
        }
    }
}

// The span's frames handed on block by block, its saturated samples counted as they are.
bool handOn(const Span& span, std::size_t channels, const FinishedBlock& finished, RenderResult& result) {
    std::vector<const std::int16_t*> frames(channels);
    std::size_t block = 0;
    for (std::uint64_t start = span.start; start < span.end; start += BlockSamples, ++block) {
        const std::uint64_t end = std::min<std::uint64_t>(start + BlockSamples, span.end);
        for (std::size_t c = 0; c < channels; ++c) {
            frames[c] = span.samples.data() + c * SpanSamples + (start - span.start);
            result.clipped[c] += span.clipped[c][block];
        }
        if (!finished(start, static_cast<std::size_t>(end - start), frames.data())) return false;
    }
    return true;
}

}  // namespace

bool renderOnThreads(const FloorTable& floor, std::span<const ChannelCursor> channels, const NoiseStream& seeded,
                     std::uint64_t samples, int threads, const FinishedBlock& finished, RenderResult& result) {
    const std::size_t count = channels.size();
    std::vector<ChannelDispatch> dispatch(count);
    for (std::size_t c = 0; c < count; ++c) {
        dispatch[c].channel = &channels[c];
        dispatch[c].draws = jumpFeedback(seeded.generator, feedbackJump(samples * c));
    }
    const FeedbackJump spanJump = feedbackJump(SpanSamples);
    const std::uint64_t spanCount = (samples + SpanSamples - 1) / SpanSamples;
    const auto inFlight = static_cast<std::size_t>(
        std::min<std::uint64_t>(spanCount, static_cast<std::uint64_t>(threads) * SpansInFlightPerThread));
    std::vector<Span> spans(inFlight);
    for (Span& span : spans) {
        span.cursors.resize(count);
        span.noise.resize(count);
        span.samples.resize(count * SpanSamples);
        span.clipped.resize(count);
    }
    result.clipped.assign(count, 0);
    Workers workers(floor);
    startWorkers(workers, threads);
    if (workers.threads.empty()) return false;
    std::uint64_t dispatched = 0;
    for (std::uint64_t handed = 0; handed < spanCount; ++handed) {
        for (; dispatched < spanCount && dispatched < handed + inFlight; ++dispatched) {
            Span& span = spans[dispatched % inFlight];
            const std::uint64_t start = dispatched * SpanSamples;
            prepareSpan(span, start, std::min(start + SpanSamples, samples), dispatch, spanJump);
            {
                const std::lock_guard<std::mutex> held(workers.lock);
                workers.queue.push_back(&span);
            }
            workers.ready.notify_one();
        }
        Span& next = spans[handed % inFlight];
        {
            std::unique_lock<std::mutex> held(workers.lock);
            workers.finished.wait(held, [&next] { return next.done; });
        }
        if (next.outOfMemory) throw std::bad_alloc();
        if (!handOn(next, count, finished, result)) break;
    }
    return true;
}
