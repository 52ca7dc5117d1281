#pragma once

#include <QString>

class MainWindow;

// Renders the main window with each page, and each popup, to PNG files in
// `dir`. Returns the process exit code.
int WriteScreenshots(MainWindow& window, const QString& dir);
