// Resource ids of varnelapp.exe.
#ifndef SHELL_WINDOWS_RESOURCE_H_
#define SHELL_WINDOWS_RESOURCE_H_

// The application icon group (also the window class icon).
#define IDI_APP_ICON 101

#endif  // SHELL_WINDOWS_RESOURCE_H_
