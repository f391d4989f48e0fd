#pragma once

#include <QIcon>

// The application icon at every size it was rendered in.
QIcon AppIcon();
