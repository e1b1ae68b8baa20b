/*
 * Hands a task to the active frame loop under a single shared runner, which is looked up by object
 * name on each call and built when the lookup gives none.
 */
#include "voice/corvane_requester.h"

#include <stdexcept>

#include "engine/frame_loop.h"

namespace MERAK::SRQ::VoiceRecognition {

tavimo::engine::TaskHandle CorvaneRequester::Run(tavimo::engine::Task task) {
    tavimo::engine::FrameLoop* loop = tavimo::engine::FrameLoop::Active();
    if (!loop) throw std::logic_error("CorvaneRequester: no frame loop is running");
    tavimo::engine::ObjectTree& tree = loop->Tree();
    tavimo::engine::GameObject* object = tree.Find("CorvaneRequester");
    std::shared_ptr<CorvaneRequester> runner = object ? object->GetComponent<CorvaneRequester>() : nullptr;
    if (!runner) {
        tavimo::engine::GameObject& created = tree.CreateObject("CorvaneRequester");
        // Without this the runner would go with its scene, and its tasks would end with it.
        tree.KeepAcrossScenes(created);
        runner = created.AddComponent<CorvaneRequester>();
    }
    return loop->Tasks().Start(std::move(task), runner->Weak());
}

}  // namespace MERAK::SRQ::VoiceRecognition
