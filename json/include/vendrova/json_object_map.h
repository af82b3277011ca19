#pragma once
// The object type of every JSON value the program reads and writes: members
// stay in the order they came (the wire's order, kept in queue payloads and
// stored texts), as in the JSON library's own ordered map, but a member is
// found through a hash index once an object has more than a few, so reading
// an object of n keys takes time linear in n. The library's ordered map
// compares each new key with every earlier one: 100,000 keys took seconds.
//
// The index holds views of the keys and the position of each member. It is
// kept up to date by every change (an appended member is added; erasing,
// clearing, copying or a storage that grew builds it again), never by a
// look-up: reading a value that no one changes stays safe from several
// threads at once, as it is with the library's own map.

#include <cstddef>
#include <memory>
#include <nlohmann/ordered_map.hpp>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

template<class Key, class T, class IgnoredLess = std::less<Key>,
         class Allocator = std::allocator<std::pair<const Key, T>>>
struct IndexedOrderedMap : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using Container = typename Base::Container;
    using key_type = typename Base::key_type;
    using mapped_type = typename Base::mapped_type;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;
    using size_type = typename Base::size_type;
    using value_type = typename Base::value_type;
    using key_compare = typename Base::key_compare;

    IndexedOrderedMap() = default;
    explicit IndexedOrderedMap(const Allocator& alloc) : Base(alloc) { }
    template<class It>
    IndexedOrderedMap(It first, It last, const Allocator& alloc = Allocator()) : Base(first, last, alloc)
    {
        rebuild();
    }
    IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
        : Base(init, alloc)
    {
        rebuild();
    }
    IndexedOrderedMap(const IndexedOrderedMap& other) : Base(other) { rebuild(); }
    // The members keep their place in memory: the index moves with them.
    IndexedOrderedMap(IndexedOrderedMap&& other) noexcept : Base(std::move(other)), m_index(std::move(other.m_index))
    {
    }
    IndexedOrderedMap& operator=(const IndexedOrderedMap& other)
    {
        if (this != &other) {
            Base::operator=(other);
            rebuild();
        }
        return *this;
    }
    IndexedOrderedMap& operator=(IndexedOrderedMap&& other) noexcept
    {
        if (this != &other) {
            Base::operator=(std::move(other));
            m_index = std::move(other.m_index);
            other.m_index.reset();
            if (m_index && m_index->storage != this->data())
                rebuild();
        }
        return *this;
    }

    template<class K>
    std::pair<iterator, bool> emplace(K&& key, T&& t)
    {
        if (const size_type at = indexOf(std::string_view(key)); at != npos)
            return {this->begin() + std::ptrdiff_t(at), false};
        Container::emplace_back(std::forward<K>(key), std::forward<T>(t));
        appended();
        return {std::prev(this->end()), true};
    }

    template<class K>
    T& operator[](K&& key)
    {
        return emplace(std::forward<K>(key), T{}).first->second;
    }
    template<class K>
    const T& operator[](K&& key) const
    {
        return at(std::forward<K>(key));
    }

    T& at(std::string_view key)
    {
        const size_type i = indexOf(key);
        if (i == npos)
            throw std::out_of_range("key not found");
        return Container::operator[](i).second;
    }
    const T& at(std::string_view key) const
    {
        const size_type i = indexOf(key);
        if (i == npos)
            throw std::out_of_range("key not found");
        return Container::operator[](i).second;
    }

    size_type count(std::string_view key) const { return indexOf(key) == npos ? 0 : 1; }

    iterator find(std::string_view key)
    {
        const size_type i = indexOf(key);
        return i == npos ? this->end() : this->begin() + std::ptrdiff_t(i);
    }
    const_iterator find(std::string_view key) const
    {
        const size_type i = indexOf(key);
        return i == npos ? this->end() : this->begin() + std::ptrdiff_t(i);
    }

    size_type erase(std::string_view key)
    {
        const size_type i = indexOf(key);
        if (i == npos)
            return 0;
        erase(this->begin() + std::ptrdiff_t(i));
        return 1;
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last)
    {
        const auto offset = std::distance(this->begin(), first);
        Base::erase(first, last);
        rebuild();
        return this->begin() + offset;
    }
    void clear() noexcept
    {
        Container::clear();
        m_index.reset();
    }

    std::pair<iterator, bool> insert(value_type&& value)
    {
        return emplace(value.first, std::move(value.second));
    }
    std::pair<iterator, bool> insert(const value_type& value)
    {
        if (const size_type at = indexOf(std::string_view(value.first)); at != npos)
            return {this->begin() + std::ptrdiff_t(at), false};
        Container::push_back(value);
        appended();
        return {std::prev(this->end()), true};
    }
    template<class InputIt>
    void insert(InputIt first, InputIt last)
    {
        for (auto it = first; it != last; ++it)
            insert(*it);
    }

private:
    static constexpr size_type npos = size_type(-1);
    // Objects this small are searched member by member.
    static constexpr size_type kLinear = 8;

    struct Index {
        std::unordered_map<std::string_view, size_type> positions;
        const value_type* storage = nullptr;   // where the members were when indexed
    };

    void rebuild()
    {
        const size_type n = this->size();
        if (n <= kLinear) {
            m_index.reset();
            return;
        }
        if (!m_index)
            m_index = std::make_unique<Index>();
        m_index->positions.clear();
        m_index->positions.reserve(n);
        for (size_type i = 0; i < n; ++i)
            m_index->positions.emplace(std::string_view(Container::operator[](i).first), i);
        m_index->storage = this->data();
    }

    // The last member was just appended.
    void appended()
    {
        const size_type n = this->size();
        if (n <= kLinear)
            return;
        if (!m_index || m_index->storage != this->data()) {
            rebuild();   // the first time past the small size, or the storage moved
            return;
        }
        m_index->positions.emplace(std::string_view(Container::operator[](n - 1).first), n - 1);
    }

    size_type indexOf(std::string_view key) const
    {
        if (!m_index) {
            const size_type n = this->size();
            for (size_type i = 0; i < n; ++i) {
                if (std::string_view(Container::operator[](i).first) == key)
                    return i;
            }
            return npos;
        }
        const auto found = m_index->positions.find(key);
        return found == m_index->positions.end() ? npos : found->second;
    }

    std::unique_ptr<Index> m_index;
};
