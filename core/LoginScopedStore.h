#pragma once
// Base of the stores that the user record owns for the length of one login (reassembly sets,
// link folders, saved notes ...). Stores of higher layers derive from it, so the user record
// can own and reset them without knowing their classes.

class LoginScopedStore
{
public:
    virtual ~LoginScopedStore() = default;
    // Empties the store at logout.
    virtual void Reset() = 0;
};
