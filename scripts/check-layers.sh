#!/usr/bin/env bash
# Fails when code outside protocol/ reads or writes a frame byte by its
# position or spells a command code: only protocol/ knows the frame layout.
# Also fails when the engines or matrixctl name a text the desktop's popups
# show: engines name a notice, the desktop words it in app/NoticeTexts.cpp.
# And when anything below the window (the protocol, the timers, the link,
# the engines, matrixctl, the service) speaks of the window's pages, tabs,
# popups or screen, or includes a widget: a front end is built on the core,
# never the other way round. The service's web page is a page of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
mapfile -t files < <(git ls-files 'core/*' 'ctl/*' 'service/*' 'sim/*' 'app/*' 'pages/*' 'transport/*' |
    grep -E '\.(cpp|h)$')
if grep -nE '\b(frame|f|reply|request|result|ack|complete)\[[0-9]+\]|case 0x[0-9A-Fa-f]{4}:|0x88\b' \
    "${files[@]}"; then
    echo "Frame positions or command codes outside protocol/: use its requests and decoders" >&2
    status=1
fi
if grep -nE 'UserTexts|FailureReasons::k|"[A-Z][a-z]+ (successfully|failed)!"' ctl/*.cpp ctl/*.h; then
    echo "matrixctl reads a desktop text: map the outcome in ctl/CtlOutcomes.cpp" >&2
    status=1
fi
if grep -rnE 'UserTexts|Q(String|Latin1)[A-Za-z]*\("[^"]*!"\)' core/; then
    echo "an engine words a popup: give it a NoticeKind, worded in app/NoticeTexts.cpp" >&2
    status=1
fi
below_window=('protocol/*' 'timing/*' 'transport/*' 'core/*' 'ctl/*' 'service/*' ':!service/web/*')
if git grep -nE 'Popup|popup|PageId|PageEngine|PageContext|page_|TabChange|ClientRect|currentPage|(General|EDID|Matrix|Upgrade) page|press Connect' \
    -- "${below_window[@]}"; then
    echo "a window word below app/ and pages/: name what the core does, and let the window" >&2
    echo "decide what it means for its pages and popups" >&2
    status=1
fi
if git grep -nE '#include [<"](QtWidgets|QWidget|QDialog|QMainWindow|QApplication)|#include "[A-Za-z]*(Page|Popup|Popups|Window|Dialog)\.h"' \
    -- "${below_window[@]}"; then
    echo "a widget or window header below app/ and pages/" >&2
    status=1
fi
exit $status
