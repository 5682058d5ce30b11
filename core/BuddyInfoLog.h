#pragma once
// Log lines of the buddy and group model.

// "<Class>.<Operation> > <message>" at kind ERROR.
void LogModelError(const char *className, const char *operation, const char *message);
// "<Class>.<Operation> - <message>" at kind INFO.
void LogModelInfo(const char *className, const char *operation, const char *message);
// "<Class> WordSearch - <message>" at kind ERROR.
void LogWordSearchError(const char *className, const char *message);
