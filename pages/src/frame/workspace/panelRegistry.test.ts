import { describe, expect, it } from "vitest";
import { contextPanelType } from "../../views/contextPanel/contextPanelType";
import { createPanelRegistry } from "./panelRegistry";

describe("panel registry", () => {
  it("answers a registered type and its model info", () => {
    const registry = createPanelRegistry();
    registry.register(contextPanelType);
    expect(registry.get("context")?.label).toBe("Context");
    expect(registry.info("context")).toEqual({ multiple: true, subject: "context", subjectOptional: true, views: true });
    expect(registry.info("map")).toBeUndefined();
  });

  it("refuses a type registered twice, naming it", () => {
    const registry = createPanelRegistry();
    registry.register(contextPanelType);
    expect(() => registry.register(contextPanelType)).toThrow('panel type "context" is registered twice');
  });
});
