#pragma once

namespace mail {

// Gives the working message the next id of this run: 16 for the first message sent.
void countmsgid();

}  // namespace mail
