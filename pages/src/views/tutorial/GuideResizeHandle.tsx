// The open guide's left edge: dragging it to the left widens the guide.
import { WidthHandle } from "../../frame/controls/WidthHandle";
import { guideKeyWidth, kGuideMax, kGuideMin, kGuideUsual } from "./guideWidth";

export function GuideResizeHandle({ width, setWidth }: { width: number; setWidth(width: number): void }) {
  return (
    <WidthHandle
      label="Width of the tutorial guide"
      className="mor-guide-handle"
      width={width}
      min={kGuideMin}
      max={kGuideMax}
      usual={kGuideUsual}
      grows="left"
      keyWidth={guideKeyWidth}
      setWidth={setWidth}
    />
  );
}
