#pragma once

// Tells a control's change handler that the change came from its parameter,
// not from the user, so the handler does not write the value back.
//
//     void showParameterValue (float v) { ProgrammaticChangeGuard::Scope s (guard); setValue (v); }
//     void valueChanged() override      { if (guard.isActive()) return; writeToParameter(); }
//
// Message thread only; scopes may nest.
class ProgrammaticChangeGuard
{
public:
    class Scope
    {
    public:
        explicit Scope(ProgrammaticChangeGuard& g) noexcept : guard(g) { ++guard.depth; }
        ~Scope() { --guard.depth; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ProgrammaticChangeGuard& guard;
    };

    bool isActive() const noexcept { return depth > 0; }

private:
    int depth = 0;
};
