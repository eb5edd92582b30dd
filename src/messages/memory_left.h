// Whether memory is left to tell that memory ran out.
#pragma once

// A refused allocation is told by throwing std::bad_alloc, whose exception needs memory of its
// own, as do the lines that say what happened; where none is left, throwing would end the program
// through std::terminate. True when an allocation of a little more than that still succeeds.
bool roomToThrow();
