#pragma once

// The threads that sleep nearly all the time and must act the moment they
// wake (the one reading the GUI's lines, the one that answers for a search)
// ask the system's scheduler for a short time slice. With many more search
// threads than cores, a woken thread otherwise waits in line behind the
// searching threads for as long as a few of their slices; with a short one it
// runs first. Its share of the processor is unchanged: it only runs sooner,
// in shorter turns.

namespace quillmere_core::util {

// Asks for it on the calling thread; where the system has no such request
// (not Linux, or a kernel before 6.12), nothing changes.
void request_prompt_wakeups();

}  // namespace quillmere_core::util
