#pragma once
// Lets any number of consumers share one base sequence (an async stream has
// exactly one consumer). Each makeStream() gives a new subscriber stream.
//
//  - Nothing is iterated until the first subscriber has registered; a base
//    that is a stream keeps its elements buffered until then, and the
//    subscribers registered when iteration starts receive them all.
//  - The base is iterated at most once, by one task, one element at a time:
//    every subscriber receives the elements in the base's order, each at
//    most once. Nothing is replayed to a subscriber registered later.
//  - When a subscriber's consumer stops, its entry is removed; the others go
//    on, and the base keeps being iterated even with no subscriber left.
//  - When the base ends, every registered subscriber is finished. A
//    subscriber made after that receives nothing and ends only when its
//    consumer is cancelled or drops it.
//  - A base that throws into this non-throwing multicast is a programming
//    error: the process stops with "The base sequence has thrown an error but
//    the multicast is not throwing: " and the error's description.
//
// Hold the multicast in a std::shared_ptr (std::make_shared).
#include "Brasko/StreamMulticast.hpp"

namespace brasko {

template <AsyncSequence Base>
class AsyncStreamMulticast final : public StreamMulticast<Base, false> {
public:
    using StreamMulticast<Base, false>::StreamMulticast;
};

}  // namespace brasko
