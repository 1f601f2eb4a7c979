// px --export [--nine-dot] [--thumbnails SIZE] [--shard K/N] [--jobs N]
//             INPUT... OUTDIR
// exports a collection: every piece in the folders, packs and files given,
// to its picture (as px --export makes it), optionally a thumbnail, and one
// index of JSON lines, beneath OUTDIR in the shape of the inputs.
//
// One command, one loaded program: the process forks its workers (one per
// core unless --jobs says), which take the pieces one at a time from it and
// send back their index lines; each worker renders on the machine it
// inherited, powered on afresh for every piece. The first process walks the
// inputs, keeps the index in the walk's order, shows the progress on a
// terminal and gives the exit status: 0 every piece done, 1 some failed
// (each listed in the index with the reason), 2 a bad command.
#pragma once

namespace px {

// Whether the words after "--export" (argv[2] on) ask for a collection: any
// of its options, more than two words, or two where the second is no picture
// file: it ends in "/", is a folder, or has no ending (a name with an ending
// other than .png and .bin is left to the single export, which refuses it),
// or the first is a folder.
bool IsCollectionExport(int argc, char** argv);

int RunCollectionExport(int argc, char** argv);

}  // namespace px
