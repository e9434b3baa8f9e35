#pragma once

namespace lumesca {

// Where XDG_RUNTIME_DIR is not set (a login without a session, su, a container), Qt warns
// at every start. Before Qt starts, the app then sets it to a directory of its user's
// own, TMPDIR/lumesca-runtime-UID (or under /tmp), made owner-only on first use and kept
// for the next run, so a run that is killed leaves nothing new behind. A directory of that
// name is used only when it is a real directory of this user; a symlink or another user's
// is left alone, and the variable stays unset. A set variable is never changed.
void ensureRuntimeDir();

}  // namespace lumesca
