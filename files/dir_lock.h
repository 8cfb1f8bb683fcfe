#pragma once
// The folder's lock. Two programs may run at once in one directory (a shared account on one
// machine, or a directory on a network file system), so every append, rewrite and removal of a
// record file runs holding the lock of the files it changes (files/lock_set.h), and holds it
// only for that file operation, never while a screen waits for a key. Each file's lock is a
// write lock (fcntl) on its byte range of kLockFile, a file of our own that is created empty
// (owner only) and never written, renamed or removed: the system drops the lock when its holder
// ends, however it ends, and network file systems pass such locks on to the server, which also
// makes the data written under them coherent. It is an open-file-description lock taken on a
// descriptor of each lock's own, so it belongs to that lock and not to the whole process: two
// threads of the folder's service exclude each other as two processes do.
//
// Ranges are taken in ascending order and only ever waited for above every range the thread
// already holds, so no two programs or threads wait on each other in a circle.
//
// Scans take no lock: a rewrite replaces a file by a rename, so a reader has the old file or
// the new one, whole; an append only adds at the end, where readers ignore an incomplete record.
// A rewrite reads its file again under the lock, so a record appended after a listing is kept.

#include <chrono>
#include <functional>
#include <memory>

#include "base/status.h"
#include "files/disk.h"
#include "files/lock_set.h"

namespace files {

using base::Status;

// How long a wait for the lock lasts by default: a holder that is stopped (SIGSTOP) or hangs
// must not freeze every other program of the folder. Real holders keep it for one file
// operation; on a network file system a computer cut off while holding it keeps it until the
// server gives up on it (its lease, or its client's timeout), which the wait should outlast.
inline constexpr std::chrono::milliseconds kLockPatience = std::chrono::seconds(30);

// The wait in force for this process (the program's and the service's settings set it).
std::chrono::milliseconds lock_patience();
void set_lock_patience(std::chrono::milliseconds patience);

// Takes the ranges of `ranges` through POSIX calls, in ascending order, waiting while another
// process or thread holds one, for at most `patience` ("the folder is busy"; 0 tries once) and
// never past a termination signal.
Status lock_posix_dir(const LockSet& ranges, std::unique_ptr<DirLock>* lock,
                      std::chrono::milliseconds patience = lock_patience());

// Runs `work` holding the ranges of `ranges`, taken through disk(); when they cannot be taken,
// `work` does not run and the Status says why. A stale lock file (another computer put the
// folder back from a copy) is opened again once, and work that fails on a stale file runs once
// more, from its opening of the files. A call made inside `work`, in the same thread,
// takes only the ranges the thread does not hold yet: with none missing it runs at once (it
// would otherwise wait for ever on its own thread's lock). A missing range above every one held
// is waited for; one below is tried without waiting, and when it is busy the inner work does not
// run ("the folder is busy"), since waiting there could close a circle with another thread.
// Another thread's call waits until `work` is done with the ranges it needs.
Status with_dir_lock(const LockSet& ranges, const std::function<Status()>& work);

// The ranges the calling thread holds (for tests and checks of the callers' sets).
const LockSet& held_dir_locks();

}  // namespace files
