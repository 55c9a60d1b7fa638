#pragma once
// Told by the quantity picker of every change of its amount, including a request the bounds
// turned back (the amount then stays as it was).
class AmountView;

class AmountViewDelegate {
public:
    virtual void amountDidChange(AmountView* amountView) = 0;
    virtual ~AmountViewDelegate() = default;
};
