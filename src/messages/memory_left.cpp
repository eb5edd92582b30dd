// Whether memory is left to tell that memory ran out.
#include "messages/memory_left.h"

#include <cstddef>
#include <cstdlib>

namespace {

// The exception and the few lines of text that follow it, with room to spare; freed at once, it
// stays with the allocator for them.
constexpr std::size_t RoomToTellIt = 16384;

}  // namespace

bool roomToThrow() {
    void* volatile room = std::malloc(RoomToTellIt);  // volatile: the compiler may not take the call away
    const bool left = room != nullptr;
    std::free(room);
    return left;
}
