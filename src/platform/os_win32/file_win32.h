#pragma once
// Each show's private temporary directory <temp>\zembra-XXXXXXXX has a lock
// file beside it, <temp>\zembra-XXXXXXXX.lock, which the owner holds open
// without sharing for as long as it lives: the system closes it when the
// process ends, however it ends. So a lock file that can be deleted belongs
// to no living show, and its directory (what a killed show left) goes.

namespace platform {

// Removes the directories of shows that are gone, with their files and
// lock files; directories without a lock file are left alone. Every start.
void RemoveStaleTempDirs();

}  // namespace platform
