#pragma once

// The application icon, icon group 101.
#define IDI_APP_ICON 101
