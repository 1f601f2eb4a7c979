// The reader's only entry: check the data file, title, menu, articles, end.
#pragma once

namespace reader {

void MainSequence();

}  // namespace reader
