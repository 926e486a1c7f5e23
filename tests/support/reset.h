// One reset of every module's state for test fixtures, so that no fixture forgets one.
#pragma once

// Closes every open library and puts back, as at program start: the list of open libraries
// and the last error, the read-only access, the binding's counters, the simulated PC, the
// driver access state and the driver host, the memory and file fault plans and call counts,
// the forms toolkit (an attached screen stays attached), the user-interface services
// (colours, settings, messages, program locator, status and title bars), and the programs'
// own state: the editor's and the updater's.
void ResetAll();
