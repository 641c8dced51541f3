#pragma once

// How ruroviz-print's standard output ends lines. Documents (the tree JSON, snapshots) are
// the same bytes on every platform; text follows the console's convention, which the C
// runtime applies to a stream in text mode ("\r\n" on Windows, "\n" elsewhere). Each
// platform's folder provides it.

namespace ruroviz {

// Standard output from now on passes every byte unchanged.
void UseBinaryStandardOutput();

}  // namespace ruroviz
