#pragma once
// The program may be installed set-group-id to the shared folder's group. The group is kept by
// the shared folder's helper alone; the process that runs the screens gives it up for good
// before it loads or starts anything that reads settings the user controls (the display and
// terminal libraries), and until then trusts none of the user's settings.

namespace app {

// Records whether the program was started with a group it was not started by (its effective
// group is not its real one). Called first thing in main; later calls change nothing.
void note_how_started();
bool started_set_group_id();

// Removes from the environment every ZJMAIL_ setting but the few that grant nothing (the data
// folder), so neither the program nor anything it loads reads the others.
void forget_untrusted_settings();

// Sets every group id of the process to the real group, so the effective group can never be
// had again; ends the program (status 2) if the system refuses.
void drop_group_for_good();

}  // namespace app
