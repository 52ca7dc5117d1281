#pragma once

#include "CtlRequest.h"
#include "MatrixStore.h"
#include "SceneBook.h"

// "A 1, B 2, C 2, D 4".
QString SceneText(const Scene& scene);

// scene list, delete, rename, export and import: they print or change the
// store, and send nothing. Each returns the exit code.
int RunSceneList(const CtlRequest& request, MatrixStore& store);
int RunSceneDelete(const CtlRequest& request, MatrixStore& store);
int RunSceneRename(const CtlRequest& request, MatrixStore& store);
int RunSceneExport(const CtlRequest& request, MatrixStore& store);
int RunSceneImport(const CtlRequest& request, MatrixStore& store);
