#pragma once

#include "CtlRequest.h"
#include "MatrixStore.h"
#include "SceneBook.h"

// "A 1, B 2, C 2, D 4".
QString SceneText(const Scene& scene);

// scene delete, rename, list, export and import: they change or print the
// store, and send nothing. Returns the exit code.
int RunSceneCommand(const CtlRequest& request, MatrixStore& store);
