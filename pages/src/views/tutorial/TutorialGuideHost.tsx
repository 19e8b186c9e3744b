// Shows the guide while the program runs in tutorial mode, and nothing otherwise.
import { useEffect } from "react";
import { useStore } from "zustand";
import { environmentStore, type EnvironmentStore } from "../../frame/app/environmentStore";
import { TutorialGuide } from "./TutorialGuide";

export function TutorialGuideHost({ environment = environmentStore }: { environment?: EnvironmentStore }) {
  const tutorial = useStore(environment.store, (s) => s.env?.tutorial === true);
  useEffect(() => {
    void environment.loadEnvironment();
  }, [environment]);
  return tutorial ? <TutorialGuide environment={environment} /> : null;
}
