#pragma once
// Web addresses in text that came without links (plain bodies, chat lines, notices) become
// links, so a click on them opens the page like a link of a rich body does.

class QTextDocument;

namespace DocumentLinks {

// Marks every address from position on: http://, https://, ftp:// and mailto: texts and those
// beginning with "www.", up to the next blank or angle bracket. A "www." address links to http.
void Mark(QTextDocument &document, int position = 0);

} // namespace DocumentLinks
