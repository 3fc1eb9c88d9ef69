#pragma once
// A cell (or header, or footer) with a model: every assignment of `model`
// calls `update(oldModel)` with the model it had before, also when the new
// one is equal or none. Mixed into a reusable view:
//
//   class BasicCell : public platform::ui::CollectionViewCell, public frittel::ConfigurableCell<std::string> {
//       void update(const std::optional<std::string>&) override { label->setText(model()); }
//   };
#include <optional>
#include <utility>

namespace frittel {

template <class ViewModel>
class ConfigurableCell {
public:
    using VM = ViewModel;
    virtual ~ConfigurableCell() = default;

    /// The current model; none before the first assignment.
    virtual const std::optional<VM>& model() const { return model_; }
    /// Stores the model, then renders it: `update` with the previous one.
    virtual void setModel(std::optional<VM> model) {
        std::optional<VM> old = this->model();
        model_ = std::move(model);
        update(old);
    }
    virtual void update(const std::optional<VM>& oldModel) = 0;

private:
    std::optional<VM> model_;
};

}  // namespace frittel
