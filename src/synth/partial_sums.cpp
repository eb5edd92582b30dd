// The partials' sums by their recurrences, restarted from sin and exp every RestartSamples: the
// recurrences stepped across all partials at once, each partial's last two rows of chains kept in
// registers and the sum of a row stored once.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "synth/partials.h"

// The vectors below pass only between functions of this file, all inlined into each unit's
// version: no vector crosses a call between code built for different units.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// A partial that has died away below this part of its level adds nothing more.
constexpr double Silent = 1e-30;

// W doubles side by side: as many as the unit's registers hold.
template <std::size_t W>
struct Vector {
    typedef double Lanes __attribute__((vector_size(W * sizeof(double))));
};
template <std::size_t W>
using Lanes = typename Vector<W>::Lanes;

// The partials that sound in one restart, in the table's order, with what each of them needs.
// Left unfilled when made: restartAt or silenceFrom fills what is read.
struct Restart {
    std::size_t count = 0;
    std::array<double, MaxPartials> c1, q1, cFar, qFar;
    std::array<std::array<double, MaxPartials>, 2 * PartialChains> warm;  // y(j) by j, then by partial
};

// The lanes from the first not sounding on made 0 where the warm-up reads them; cFar and qFar
// and the later rows of those lanes are never read.
void silenceFrom(Restart& r, std::size_t first) {
    for (std::size_t p = first; p < MaxPartials; ++p) r.c1[p] = r.q1[p] = r.warm[0][p] = r.warm[1][p] = 0.0;
}

// y(0) and y(1) from sin and exp for the partials that sound at s, into r.
void restartAt(const PartialSetup& setup, std::uint64_t s, Restart& r) {
    r.count = 0;
    const double k = static_cast<double>(s);
    for (std::size_t i = 0; i < setup.count; ++i) {
        const PartialMotion& m = setup.motions[i];
        if (m.amplitude == 0.0) continue;
        double size = m.amplitude;
        if (m.tau > 0.0) size *= std::exp(-(k / static_cast<double>(setup.sampleRate)) / m.tau);
        if (std::fabs(size) < Silent * std::fabs(m.amplitude)) continue;
        const std::size_t p = r.count++;
        r.c1[p] = m.c1;
        r.q1[p] = m.q1;
        r.cFar[p] = m.cFar;
        r.qFar[p] = m.qFar;
        r.warm[0][p] = size * std::sin(m.theta * k);
        r.warm[1][p] = size * m.r1 * std::sin(m.theta * (k + 1.0));
    }
    silenceFrom(r, r.count);
}

template <std::size_t W>
[[gnu::always_inline]] inline Lanes<W> load(const double* from) {
    Lanes<W> v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <std::size_t W>
[[gnu::always_inline]] inline void store(double* to, const Lanes<W>& v) {
    std::memcpy(to, &v, sizeof v);
}

// The restarts' first two rows, all of them side by side: the steps of one restart wait on each
// other, those of different restarts do not.
template <std::size_t W, std::size_t Count>
[[gnu::always_inline]] inline void warmUp(std::array<Restart, Count>& restarts) {
    for (std::size_t v = 0; v < MaxPartials; v += W) {
        std::array<Lanes<W>, Count> c, q, before, last;
        for (std::size_t i = 0; i < Count; ++i) {
            c[i] = load<W>(&restarts[i].c1[v]);
            q[i] = load<W>(&restarts[i].q1[v]);
            before[i] = load<W>(&restarts[i].warm[0][v]);
            last[i] = load<W>(&restarts[i].warm[1][v]);
        }
        for (std::size_t j = 2; j < 2 * PartialChains; ++j) {
            for (std::size_t i = 0; i < Count; ++i) {
                const Lanes<W> y = c[i] * last[i] - q[i] * before[i];
                store<W>(&restarts[i].warm[j][v], y);
                before[i] = last[i];
                last[i] = y;
            }
        }
    }
}

// Partial p's lanes from chain l on of row b (0 or 1), from the warm-up's values.
template <std::size_t W>
[[gnu::always_inline]] inline Lanes<W> warmRow(const Restart& r, std::size_t p, std::size_t b, std::size_t l) {
    std::array<double, W> lanes;
    for (std::size_t i = 0; i < W; ++i) lanes[i] = r.warm[b * PartialChains + l + i][p];
    return load<W>(lanes.data());
}

// The sum of the lanes from chain l on of row b so far: nothing before the first group.
template <std::size_t W>
[[gnu::always_inline]] inline Lanes<W> rowSum(const double* acc, std::size_t b, std::size_t l, bool firstGroup) {
    return firstGroup ? Lanes<W>{} : load<W>(acc + b * PartialChains + l);
}

// Partials first to first + G − 1 added, in order, into the lanes from chain l on of rows 0 to
// rows − 1 of acc, which holds the partials before them (0 for the first): each partial's last
// two rows stay in registers, each row's sum is loaded and stored once.
template <std::size_t W, std::size_t G>
[[gnu::always_inline]] inline void addGroup(const Restart& r, std::size_t first, std::size_t l, std::size_t rows,
                                            bool firstGroup, double* acc) {
    std::array<Lanes<W>, G> before, last;
    std::array<double, G> c, q;
    for (std::size_t g = 0; g < G; ++g) {
        before[g] = warmRow<W>(r, first + g, 0, l);
        last[g] = warmRow<W>(r, first + g, 1, l);
        c[g] = r.cFar[first + g];
        q[g] = r.qFar[first + g];
    }
    Lanes<W> sum = rowSum<W>(acc, 0, l, firstGroup);
    for (std::size_t g = 0; g < G; ++g) sum += before[g];
    store<W>(acc + l, sum);
    if (rows < 2) return;
    sum = rowSum<W>(acc, 1, l, firstGroup);
    for (std::size_t g = 0; g < G; ++g) sum += last[g];
    store<W>(acc + PartialChains + l, sum);
    for (std::size_t b = 2; b < rows; ++b) {
        sum = rowSum<W>(acc, b, l, firstGroup);
        for (std::size_t g = 0; g < G; ++g) {
            const Lanes<W> y = c[g] * last[g] - q[g] * before[g];
            before[g] = last[g];
            last[g] = y;
            sum += y;
        }
        store<W>(acc + b * PartialChains + l, sum);
    }
}

template <std::size_t W, std::size_t Group>
[[gnu::always_inline]] inline void addGroupOf(std::size_t size, const Restart& r, std::size_t first, std::size_t l,
                                              std::size_t rows, bool firstGroup, double* acc) {
    if constexpr (Group > 1) {
        if (size < Group) return addGroupOf<W, Group - 1>(size, r, first, l, rows, firstGroup, acc);
    }
    addGroup<W, Group>(r, first, l, rows, firstGroup, acc);
}

// acc[j] = Σ y_i(s + j) for j below length, from 0.0 partial by partial in the table's order as
// the recurrences give them; acc has room for RestartSamples values.
template <std::size_t W, std::size_t MaxGroup>
[[gnu::always_inline]] inline void restartSums(const Restart& r, std::size_t length, double* acc) {
    if (r.count == 0) {
        std::fill_n(acc, length, 0.0);
        return;
    }
    const std::size_t rows = (length + PartialChains - 1) / PartialChains;
    for (std::size_t l = 0; l < PartialChains; l += W) {
        for (std::size_t first = 0; first < r.count; first += MaxGroup) {
            const std::size_t size = std::min(MaxGroup, r.count - first);
            addGroupOf<W, MaxGroup>(size, r, first, l, rows, first == 0, acc);
        }
    }
}

// Up to four restarts at a time, their first rows worked out side by side. A restart that S
// holds whole is summed straight into S.
constexpr std::size_t RestartsAtOnce = 4;

template <std::size_t W, std::size_t MaxGroup>
[[gnu::always_inline]] inline void sumsOf(const PartialSetup& setup, std::uint64_t k0, std::size_t count, double* S) {
    const std::uint64_t end = k0 + count;
    alignas(64) std::array<double, RestartSamples> acc;
    std::array<Restart, RestartsAtOnce> restarts;
    for (std::uint64_t s = k0 / RestartSamples * RestartSamples; s < end; s += RestartsAtOnce * RestartSamples) {
        std::size_t used = 0;
        for (; used < RestartsAtOnce && s + used * RestartSamples < end; ++used) {
            restartAt(setup, s + used * RestartSamples, restarts[used]);
        }
        for (std::size_t i = used; i < RestartsAtOnce; ++i) silenceFrom(restarts[i], 0);  // worked out, left unused
        warmUp<W>(restarts);
        for (std::size_t i = 0; i < used; ++i) {
            const std::uint64_t at = s + i * RestartSamples;
            const auto length = static_cast<std::size_t>(std::min(RestartSamples, end - at));
            if (at >= k0 && length == RestartSamples) {
                restartSums<W, MaxGroup>(restarts[i], length, S + (at - k0));
                continue;
            }
            restartSums<W, MaxGroup>(restarts[i], length, acc.data());
            const std::uint64_t from = std::max(at, k0);
            std::copy(acc.begin() + static_cast<std::ptrdiff_t>(from - at),
                      acc.begin() + static_cast<std::ptrdiff_t>(length), S + (from - k0));
        }
    }
}

// The unit's width of doubles, and as many partials at once as its registers hold their last two
// rows for.
void sumsPlain(const PartialSetup& setup, std::uint64_t k0, std::size_t count, double* S) {
    sumsOf<2, 4>(setup, k0, count, S);
}

#ifdef VELKARESONYTH_VECTOR_UNITS
VELKARESONYTH_AVX2 void sumsAvx2(const PartialSetup& setup, std::uint64_t k0, std::size_t count, double* S) {
    sumsOf<4, 4>(setup, k0, count, S);
}

VELKARESONYTH_AVX512 void sumsAvx512(const PartialSetup& setup, std::uint64_t k0, std::size_t count, double* S) {
    sumsOf<8, 8>(setup, k0, count, S);
}
#endif

}  // namespace

void partialSums(const PartialSetup& setup, std::uint64_t k0, std::size_t count, double* S, VectorUnit vectors) {
    switch (vectors) {
#ifdef VELKARESONYTH_VECTOR_UNITS
    case VectorUnit::Avx512: return sumsAvx512(setup, k0, count, S);
    case VectorUnit::Avx2: return sumsAvx2(setup, k0, count, S);
#endif
    default: return sumsPlain(setup, k0, count, S);
    }
}
