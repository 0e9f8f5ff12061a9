// chain.h -- VyrChainLinks: the two links of an object in a doubly linked chain whose head the
// owner keeps (the kernel's worlds, a view's rendering engines). Header only, builds on nothing.
#ifndef VYR_UTILS_CHAIN_H
#define VYR_UTILS_CHAIN_H

template <class T>
class VyrChainLinks {
public:
    T* GetNext() const { return m_pNext; }
    T* GetPrev() const { return m_pPrev; }
    void Unlink() { m_pNext = m_pPrev = nullptr; }

    // Links this object directly after pOther (nothing happens without pOther).
    void InsertAfter(T* pOther)
    {
        if (!pOther)
            return;
        m_pPrev = pOther;
        m_pNext = Links(pOther)->m_pNext;
        if (m_pNext)
            Links(m_pNext)->m_pPrev = Self();
        Links(pOther)->m_pNext = Self();
    }
    // Links this object directly before pOther, which must not be a head (nothing happens
    // without pOther).
    void InsertBefore(T* pOther)
    {
        if (!pOther)
            return;
        m_pNext = pOther;
        m_pPrev = Links(pOther)->m_pPrev;
        if (m_pPrev)
            Links(m_pPrev)->m_pNext = Self();
        Links(pOther)->m_pPrev = Self();
    }
    void InsertAtHead(T*& pHead)
    {
        m_pPrev = nullptr;
        m_pNext = pHead;
        if (pHead)
            Links(pHead)->m_pPrev = Self();
        pHead = Self();
    }
    void InsertAtTail(T*& pHead)
    {
        if (!pHead) {
            InsertAtHead(pHead);
            return;
        }
        T* pLast = pHead;
        while (Links(pLast)->m_pNext)
            pLast = Links(pLast)->m_pNext;
        InsertAfter(pLast);
    }
    // Splices the neighbours together, then unlinks (when this object is not a head).
    void Remove()
    {
        if (m_pPrev)
            Links(m_pPrev)->m_pNext = m_pNext;
        if (m_pNext)
            Links(m_pNext)->m_pPrev = m_pPrev;
        Unlink();
    }
    // As Remove, also moving a head pointer that points at this object.
    void RemoveFrom(T*& pHead)
    {
        if (pHead == Self())
            pHead = m_pNext;
        Remove();
    }

protected:
    T* m_pPrev = nullptr;
    T* m_pNext = nullptr;

private:
    T* Self() { return static_cast<T*>(this); }
    static VyrChainLinks* Links(T* p) { return p; }
};

#endif
