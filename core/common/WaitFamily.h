#pragma once

// What an operation that keeps the operator waiting is doing.
enum class WaitFamily { Setting, Copying, Downloading, GettingStatus, PleaseWait };
