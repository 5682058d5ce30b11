#pragma once
// Frees a large container on a worker thread. Destroying a few hundred thousand records with
// their texts takes a tenth of a second or more, felt as a freeze when the window's thread does
// it; a small container is freed at once, where it is. The elements must be free of anything
// tied to a thread (plain values, implicitly shared Qt values, shared pointers to such).

#include <QThreadPool>
#include <memory>
#include <utility>

template<class Container>
void ReleaseInBackground(Container container)
{
    constexpr qsizetype FreeHereBelow = 10000;
    if (qsizetype(container.size()) < FreeHereBelow)
        return;
    // The pool takes copyable tasks: the container is held through a shared pointer.
    auto held = std::make_shared<Container>(std::move(container));
    QThreadPool::globalInstance()->start([held] { *held = Container(); });
}
