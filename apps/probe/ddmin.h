// Zeller's delta debugging (ddmin): the shortest part of a failing sequence that still fails, found
// by trying halves, then complements, then finer pieces. Each trial here is a real exchange with a
// server, so the number of trials is bounded and the best sequence so far is returned when the
// bound is reached.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace probe {

// fails(candidate) is true when the candidate still shows the failure; input is assumed to.
// trials counts the calls made.
template <class T, class Fails>
std::vector<T> MinimiseFailing(
    std::vector<T> input, Fails fails, std::size_t maxTrials, std::size_t &trials)
{
    trials = 0;
    std::size_t parts = 2;
    while (input.size() >= 2 && trials < maxTrials) {
        const std::size_t size = input.size();
        const std::size_t chunk = (size + parts - 1) / parts;
        bool reduced = false;
        // A single part that fails alone, then the rest without one part.
        for (int complement = 0; complement < 2 && !reduced; ++complement) {
            for (std::size_t start = 0; start < size && trials < maxTrials; start += chunk) {
                const std::size_t end = std::min(size, start + chunk);
                std::vector<T> candidate;
                if (complement == 0) {
                    candidate.assign(input.begin() + static_cast<std::ptrdiff_t>(start),
                        input.begin() + static_cast<std::ptrdiff_t>(end));
                } else {
                    candidate.assign(
                        input.begin(), input.begin() + static_cast<std::ptrdiff_t>(start));
                    candidate.insert(candidate.end(),
                        input.begin() + static_cast<std::ptrdiff_t>(end), input.end());
                }
                if (candidate.empty() || candidate.size() == size)
                    continue;
                ++trials;
                if (fails(candidate)) {
                    input = std::move(candidate);
                    parts = complement == 0 ? 2 : std::max<std::size_t>(parts - 1, 2);
                    reduced = true;
                    break;
                }
            }
        }
        if (!reduced) {
            if (parts >= size)
                break;
            parts = std::min(size, parts * 2);
        }
    }
    return input;
}

} // namespace probe
